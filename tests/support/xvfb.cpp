/*
 * Runs a private X server for as long as the object lives. The constructor spawns it with the
 * write end of a pipe and blocks until a display number or end of file arrives; the destructor
 * stops the process and reaps it.
 */
#include "support/xvfb.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace quorvane::testing {

Xvfb::Xvfb(int width, int height) {
  installed_ = ::access("/usr/bin/Xvfb", X_OK) == 0;
  if (!installed_) return;
  int fds[2];
  if (::pipe(fds) != 0) return;
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  const std::string fd = std::to_string(fds[1]);
  std::vector<std::string> words{"/usr/bin/Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp"};
  std::vector<char*> argv;
  // These pointers lead into the strings of words, which must stay unchanged until the spawn.
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  char path[] = "PATH=/usr/bin:/bin";
  char* envp[] = {path, nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], fds[1]);
  const int error = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (error != 0) {
    // posix_spawn leaves the pid unspecified on failure; -1 makes the destructor skip the kill.
    pid_ = -1;
    ::close(fds[0]);
    return;
  }
  // Xvfb writes the display number once it accepts clients; nothing when it failed to start.
  char number[16] = {};
  // The parent has closed its own write end by now, so a server that dies silently gives end of
  // file instead of blocking this read for good.
  const ssize_t got = ::read(fds[0], number, sizeof number - 1);
  ::close(fds[0]);
  if (got > 0) display_ = ":" + std::string{number, std::strcspn(number, "\n")};
}

Xvfb::~Xvfb() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

}  // namespace quorvane::testing
