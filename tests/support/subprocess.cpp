/*
 * spawn() forks a child whose output goes into pipes, and wait_for() reaps it and turns its end
 * into one number. run_program() drains both pipes to their end before waiting, while
 * BackgroundProcess reads just the first line and leaves the child running until kill().
 */
#include "support/subprocess.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace quorvane::testing {

namespace {

// O_CLOEXEC keeps these descriptors out of the started program; the copies dup2 makes don't carry
// the flag and survive. Nothing is closed on destruction: spawn() closes the write ends and its
// callers the read ends.
struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    read = fds[0];
    write = fds[1];
  }
};

// Starts argv with standard output (and, when given, standard error) going into pipes.
pid_t spawn(const std::vector<std::string>& argv, Pipe& out, Pipe* err) {
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  // execvp returns only on failure, and the child then exits with 127, the status a shell gives
  // for a command it can't find.
  if (pid == 0) {
    ::dup2(out.write, STDOUT_FILENO);
    if (err != nullptr) ::dup2(err->write, STDERR_FILENO);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(out.write);
  // As long as the parent held a write end, its reads would never see the end of the output.
  if (err != nullptr) ::close(err->write);
  return pid;
}

// A child killed by SIGKILL, signal 9, gives 137. A wait interrupted by a signal is taken up
// again.
int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

ProgramResult run_program(const std::vector<std::string>& argv) {
  Pipe out;
  Pipe err;
  ProgramResult result;
  const pid_t pid = spawn(argv, out, &err);
  pollfd fds[2] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_pipes = 2;
  // Both pipes are served together, because a child blocked on a full error pipe would never
  // finish its standard output.
  while (open_pipes > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[65536];
      const auto got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        // poll skips negative descriptors, so the finished pipe drops out while the other is still
        // read.
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  result.status = wait_for(pid);
  return result;
}

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv) {
  Pipe out;
  pid_ = spawn(argv, out, nullptr);
  char c = 0;
  while (true) {
    // One byte at a time, so that nothing beyond the line feed is consumed. This blocks until the
    // line is complete or the output ends.
    const auto got = ::read(out.read, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || c == '\n') break;
    first_line_ += c;
  }
  ::close(out.read);
}

BackgroundProcess::~BackgroundProcess() { kill(); }

void BackgroundProcess::kill() {
  // Makes a second call harmless, such as the destructor's after an explicit kill(). It also keeps
  // -1 away from ::kill, where it would address every process the user may signal.
  if (pid_ < 0) return;
  ::kill(pid_, SIGKILL);
  wait_for(pid_);
  pid_ = -1;
}

}  // namespace quorvane::testing
