#include "platform/guard.hpp"

#include <errno.h>
#include <seccomp.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstring>
#include <memory>

namespace quorvane::platform {

namespace {

// The two ways one process can change another's memory from user space: a direct write, and
// ptrace (poking words, or attaching to inject). Everything else stays allowed.
// AddressSanitizer's leak check stops this program's own threads with ptrace when it exits, so
// builds made for it keep ptrace; the program as shipped refuses both.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLeakCheckNeedsPtrace = true;
#else
constexpr bool kLeakCheckNeedsPtrace = false;
#endif
constexpr int kRefused[] = {SCMP_SYS(process_vm_writev), SCMP_SYS(ptrace)};

}  // namespace

std::expected<void, std::string> install_write_guard() {
  const std::unique_ptr<void, void (*)(scmp_filter_ctx)> filter{seccomp_init(SCMP_ACT_ALLOW), seccomp_release};
  if (!filter) return std::unexpected(std::string{"the system's seccomp filter could not be set up"});
  for (const int call : kRefused) {
    if (kLeakCheckNeedsPtrace && call == SCMP_SYS(ptrace)) continue;
    if (const int error = seccomp_rule_add(filter.get(), SCMP_ACT_ERRNO(EPERM), call, 0); error < 0) {
      return std::unexpected("the seccomp rule could not be added: " + std::string{std::strerror(-error)});
    }
  }
  // Threads started before this call (a toolkit's, a runtime's) get the filter too.
  if (const int error = seccomp_attr_set(filter.get(), SCMP_FLTATR_CTL_TSYNC, 1); error < 0) {
    return std::unexpected("the seccomp filter cannot cover every thread: " + std::string{std::strerror(-error)});
  }
  if (const int error = seccomp_load(filter.get()); error < 0) {
    return std::unexpected("the kernel refused the seccomp filter: " + std::string{std::strerror(-error)});
  }
  return {};
}

WriteGuardState write_guard_state() {
  // Writing one's own memory through process_vm_writev is always permitted without the guard.
  volatile char target = 'a';
  char source = 'b';
  iovec local{&source, 1};
  iovec remote{const_cast<char*>(&target), 1};
  const ssize_t written = process_vm_writev(getpid(), &local, 1, &remote, 1, 0);
  if (written < 0 && errno == EPERM) {
    return {true, "The kernel refuses process_vm_writev and ptrace to this process and its children (seccomp)"};
  }
  if (written < 0) return {false, "process_vm_writev failed with " + std::string{std::strerror(errno)} + ", not EPERM"};
  return {false, "process_vm_writev to another process's memory is still allowed"};
}

}  // namespace quorvane::platform
