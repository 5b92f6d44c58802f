// The write guard in real processes: a target holding known bytes, and a guarded process (with a
// thread started before the guard, a child forked after it and a program it runs) trying to
// change them.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "platform/guard.hpp"

namespace quorvane::platform {
namespace {

// Forked processes share this layout, so the target's copies sit at the same addresses.
char g_kept[32] = "the game's own bytes";
char g_scratch[32] = "scratch";

// Errno of one write of "changed" into pid's copy of where; 0 when it went through.
int try_write(pid_t pid, char* where) {
  char text[] = "changed";
  iovec local{text, sizeof text};
  iovec remote{where, sizeof text};
  return process_vm_writev(pid, &local, 1, &remote, 1, 0) < 0 ? errno : 0;
}

std::string read_text(pid_t pid, char* where) {
  char text[sizeof g_kept] = {};
  iovec local{text, sizeof text};
  iovec remote{where, sizeof text};
  if (process_vm_readv(pid, &local, 1, &remote, 1, 0) < 0) return "unreadable: " + std::string{std::strerror(errno)};
  return text;
}

// A child that only waits, and lets any process of this user look at it whatever the ptrace scope.
class Target {
 public:
  Target() {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY);
      (void)!write(ready[1], "r", 1);
      for (;;) pause();
    }
    char byte = 0;
    EXPECT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    close(ready[1]);
  }
  ~Target() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// What the guarded process saw: errno per attempt, and the seccomp line of a program it ran.
struct Attempts {
  int direct = -1;
  int ptrace_attach = -1;
  int earlier_thread = -1;
  int forked_child = -1;
  char exec_status[64] = {};
  bool state_before = true;
  bool state_after = false;
};

Attempts attempts_under_guard(pid_t target) {
  int channel[2];
  EXPECT_EQ(pipe(channel), 0);
  const pid_t guarded = fork();
  if (guarded == 0) {
    Attempts seen;
    seen.state_before = write_guard_state().active;
    int go[2];
    (void)!pipe(go);
    std::thread earlier([&] {
      char byte = 0;
      (void)!read(go[0], &byte, 1);
      seen.earlier_thread = try_write(target, g_kept);
    });
    if (!install_write_guard()) _exit(3);
    (void)!write(go[1], "g", 1);
    earlier.join();
    seen.state_after = write_guard_state().active;
    seen.direct = try_write(target, g_kept);
    seen.ptrace_attach = ptrace(PTRACE_ATTACH, target, nullptr, nullptr) < 0 ? errno : 0;
    if (const pid_t child = fork(); child == 0) _exit(try_write(target, g_kept));
    else {
      int status = 0;
      waitpid(child, &status, 0);
      seen.forked_child = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // A program started from here: the kernel reports the filter in its status.
    if (FILE* shell = popen("grep '^Seccomp:' /proc/self/status", "r")) {
      (void)!fgets(seen.exec_status, sizeof seen.exec_status, shell);
      pclose(shell);
    }
    (void)!write(channel[1], &seen, sizeof seen);
    _exit(0);
  }
  Attempts seen;
  EXPECT_EQ(read(channel[0], &seen, sizeof seen), static_cast<ssize_t>(sizeof seen));
  int status = 0;
  waitpid(guarded, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the guarded process failed: " << status;
  close(channel[0]);
  close(channel[1]);
  return seen;
}

TEST(WriteGuard, NothingStartedUnderItCanWriteTheGamesMemory) {
  Target target;
  // Without the guard the same write goes through: the refusals below are the guard's doing.
  ASSERT_EQ(try_write(target.pid(), g_scratch), 0) << "this machine refuses process_vm_writev already";
  ASSERT_EQ(read_text(target.pid(), g_scratch), "changed");

  const Attempts seen = attempts_under_guard(target.pid());
  EXPECT_FALSE(seen.state_before);
  EXPECT_TRUE(seen.state_after);
  EXPECT_EQ(seen.direct, EPERM);
  EXPECT_EQ(seen.earlier_thread, EPERM);
  EXPECT_EQ(seen.forked_child, EPERM);
  EXPECT_STREQ(seen.exec_status, "Seccomp:\t2\n");
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(seen.ptrace_attach, EPERM);
#endif
  EXPECT_EQ(read_text(target.pid(), g_kept), "the game's own bytes");
}

}  // namespace
}  // namespace quorvane::platform
