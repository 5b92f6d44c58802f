#pragma once
// The promise that Quorvane never writes to the game, kept by the operating system rather than by
// the absence of code: once installed, this process and everything it starts afterwards (threads,
// children, programs they run) cannot write another process's memory or take control of it.
#include <expected>
#include <string>

namespace quorvane::platform {

// Installs the guard for the whole process, threads already running included. It cannot be lifted
// again. Installing it twice is harmless. Fails with the reason when the system refuses it.
std::expected<void, std::string> install_write_guard();

struct WriteGuardState {
  bool active = false;
  std::string detail;  // what holds the promise, or why it does not hold
};

// Whether a write to another process's memory would be refused for this process right now,
// found by trying one on this process's own memory (which would otherwise be allowed).
WriteGuardState write_guard_state();

}  // namespace quorvane::platform
