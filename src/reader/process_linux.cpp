// The game under Wine or Proton is an ordinary Linux process whose kernel name is the Windows
// executable's. Its memory is read with process_vm_readv, which copies without stopping the game
// and never writes; access follows the kernel's ptrace rules.
#include <dirent.h>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <exception>
#include <expected>
#include <utility>

#include "reader/game_process.hpp"
#include "reader/proc_maps.hpp"
#include "reader/process_linux.hpp"

namespace quorvane::reader {

namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// The whole content of a /proc file. These files report a size of 0, so read until the end.
// The failure is the errno of the open or read.
std::expected<std::string, int> read_proc_file(int dir_fd, const char* name) {
  const Fd fd(::openat(dir_fd, name, O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return std::unexpected(errno);
  std::string text;
  char buffer[16384];
  for (;;) {
    const auto got = ::read(fd.get(), buffer, sizeof buffer);
    if (got == 0) return text;
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

std::optional<std::uint32_t> parse_pid(const char* name) {
  std::uint64_t value = 0;
  if (*name == '\0') return std::nullopt;
  for (const char* c = name; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(*c - '0');
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::vector<std::uint32_t> list_pids() {
  std::vector<std::uint32_t> pids;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return pids;
  while (const dirent* entry = ::readdir(proc)) {
    if (const auto pid = parse_pid(entry->d_name)) pids.push_back(*pid);
  }
  ::closedir(proc);
  std::ranges::sort(pids);
  return pids;
}

std::string proc_dir(std::uint32_t pid) { return "/proc/" + std::to_string(pid); }

// A process that has ended but not yet been collected by its parent keeps its name; it is not
// running any more. The state follows the name in brackets, which may itself hold brackets.
bool has_ended(std::string_view stat) {
  const auto close = stat.rfind(')');
  if (close == std::string_view::npos || close + 2 >= stat.size()) return true;
  const char state = stat[close + 2];
  return state == 'Z' || state == 'X' || state == 'x';
}

// The kernel name is what Wine sets from the Windows executable; comm ends in a line feed. Every
// process on the machine is looked at whenever the game is looked for (each `quorvane status`), so
// the name costs one open and one read: a kernel name is at most 15 bytes, and a file that does
// not fit the buffer holds no game's name. Only a process so named has its state read.
bool is_running_game(int proc_fd, std::uint32_t pid) {
  const std::string comm = std::to_string(pid) + "/comm";
  ssize_t got = -1;
  char name[64];
  {
    const Fd fd(::openat(proc_fd, comm.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return false;
    do {
      got = ::read(fd.get(), name, sizeof name);
    } while (got < 0 && errno == EINTR);
  }
  if (got <= 0 || static_cast<std::size_t>(got) == sizeof name) return false;
  std::string_view text(name, static_cast<std::size_t>(got));
  if (text.back() == '\n') text.remove_suffix(1);
  if (!is_game_process_name(text)) return false;
  const Fd dir(::openat(proc_fd, std::to_string(pid).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return false;
  const auto stat = read_proc_file(dir.get(), "stat");
  return stat && !has_ended(*stat);
}

std::optional<int> ptrace_scope() {
  const auto text = read_proc_file(AT_FDCWD, "/proc/sys/kernel/yama/ptrace_scope");
  if (!text || text->empty() || (*text)[0] < '0' || (*text)[0] > '9') return std::nullopt;
  return (*text)[0] - '0';
}

std::string own_program() {
  char path[PATH_MAX];
  const auto length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "quorvane";
  return std::string(path, static_cast<std::size_t>(length));
}

// One byte of the first readable mapping: the kernel checks our right to read the process before
// it looks at the address, so this tells a refusal apart from memory that merely cannot be read.
int probe_access(std::uint32_t pid, int dir_fd) {
  const auto maps = read_proc_file(dir_fd, "maps");
  if (!maps) return maps.error();
  const auto entries = parse_proc_maps(*maps);
  const auto regions = readable_regions(entries);
  if (regions.empty()) return 0;
  unsigned char byte = 0;
  iovec local{&byte, 1};
  iovec remote{reinterpret_cast<void*>(regions.front().base), 1};
  if (::process_vm_readv(static_cast<pid_t>(pid), &local, 1, &remote, 1, 0) < 0 && errno != EFAULT) return errno;
  return 0;
}

}  // namespace

std::optional<std::uint32_t> find_game_process(const PidFilter& consider) {
  const Fd proc(::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (proc.get() < 0) return std::nullopt;
  for (const auto pid : list_pids()) {
    if (consider && !consider(pid)) continue;
    if (is_running_game(proc.get(), pid)) return pid;
  }
  return std::nullopt;
}

std::string open_failure_text(std::uint32_t pid, int error, std::string_view program,
                              std::optional<int> ptrace_scope) {
  const auto process = "fm.exe (pid " + std::to_string(pid) + ")";
  if (error == ESRCH || error == ENOENT) {
    return "Football Manager 26 is not running: " + process + " exited before it could be opened";
  }
  if (error != EPERM && error != EACCES) {
    return "Cannot read the memory of " + process + ": " + std::strerror(error);
  }
  const std::string setcap = "“sudo setcap cap_sys_ptrace=ep " + std::string(program) + "”";
  std::string text = "Cannot read the memory of " + process + ": the system refused access (" +
                     std::strerror(error) +
                     ") under its ptrace rules, which decide whether one program may read another’s memory.";
  if (ptrace_scope && *ptrace_scope >= 3) {
    return text + " On this machine kernel.yama.ptrace_scope is 3, which forbids it until the next restart: set a "
                  "lower value in /etc/sysctl.d, restart, then give Quorvane the right with " + setcap + ".";
  }
  text += " To allow it, give Quorvane that right with " + setcap;
  if (ptrace_scope == 0) {
    // The rules are already as open as they go, so the game belongs to another user.
    return text + ", or run Quorvane as the user the game runs as; then try again.";
  }
  text += ", or, when the game runs as your own user, relax the rules with “sudo sysctl kernel.yama.ptrace_scope=0”";
  if (ptrace_scope) text += " (it is " + std::to_string(*ptrace_scope) + " now)";
  return text + "; then try again.";
}

std::expected<std::unique_ptr<GameProcess>, std::string> open_game_process(std::uint32_t pid) {
  Fd dir(::open(proc_dir(pid).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const int refused = dir.get() < 0 ? errno : probe_access(pid, dir.get());
  if (refused != 0) return std::unexpected(open_failure_text(pid, refused, own_program(), ptrace_scope()));
  return std::unique_ptr<GameProcess>(new GameProcess(pid, dir.release()));
}

GameProcess::~GameProcess() { close(); }

void GameProcess::close() {
  if (handle_ == kClosed) return;
  ::close(static_cast<int>(std::exchange(handle_, kClosed)));  // a failure to close changes nothing
}

std::optional<std::size_t> GameProcess::read_into(std::uint64_t address, std::span<std::uint8_t> out) {
  if (out.empty()) return 0;
  if (handle_ == kClosed || out.size() > static_cast<std::uint64_t>(SSIZE_MAX) || address > UINT64_MAX - out.size()) {
    return std::nullopt;
  }
  iovec local{out.data(), out.size()};
  iovec remote{reinterpret_cast<void*>(address), out.size()};
  // The kernel stops at the first page it cannot read and reports what it copied before; such a
  // partial copy does not count.
  const auto got = ::process_vm_readv(static_cast<pid_t>(pid_), &local, 1, &remote, 1, 0);
  if (got < 0 || static_cast<std::size_t>(got) != out.size()) return std::nullopt;
  return out.size();
}

std::vector<MemoryRegion> GameProcess::regions() {
  if (handle_ == kClosed) return {};
  const auto maps = read_proc_file(static_cast<int>(handle_), "maps");
  if (!maps) return {};
  return readable_regions(parse_proc_maps(*maps));
}

}  // namespace quorvane::reader
