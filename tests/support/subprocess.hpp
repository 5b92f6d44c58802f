#pragma once
// Real child processes for tests: run a program to completion and collect what it wrote, or keep
// one running in the background until the test ends.
#include <sys/types.h>

#include <string>
#include <vector>

namespace quorvane::testing {

struct ProgramResult {
  int status = -1;  // exit status; 128 + signal number when killed by a signal
  std::string out;
  std::string err;
};

// Runs argv[0] (looked up in PATH when it has no slash) with the given arguments and waits for it.
ProgramResult run_program(const std::vector<std::string>& argv);

// A program left running. Its first line of standard output is taken as its readiness signal; the
// process is killed and reaped when this goes out of scope.
class BackgroundProcess {
 public:
  explicit BackgroundProcess(const std::vector<std::string>& argv);
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  pid_t pid() const { return pid_; }
  // The first line the program printed (without its line feed); empty when it ended first.
  const std::string& first_line() const { return first_line_; }
  // Kills the program and waits until it is gone.
  void kill();

 private:
  pid_t pid_ = -1;
  std::string first_line_;
};

}  // namespace quorvane::testing
