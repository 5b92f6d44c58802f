#pragma once
// `quorvane doctor`: what a read needs, checked one line at a time, each with a verdict and, when
// it fails, what to do about it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "reader/game_process.hpp"

namespace quorvane::cli {

struct DoctorCheck {
  std::string id;     // stable, for --json
  std::string title;  // the line's name in the checklist
  bool ok = false;
  std::string detail;  // what was found
  std::string fix;     // what to do; empty when ok
  bool read_needs = false;  // a failure here stops a read (the exit status says so)
};

// What the checks look at. Tests narrow the process search to their own stand-ins and pick a port.
struct DoctorSetup {
  reader::PidFilter consider;
  unsigned short port = 0;
  std::optional<std::string> steam_root;  // nothing: looked up the usual way
};

std::vector<DoctorCheck> run_doctor(const DoctorSetup& setup);

// True when no check a read needs failed.
bool ready_to_read(const std::vector<DoctorCheck>& checks);

// {"checks":[{"id","ok","detail","fix"}…]}; fix is null on a line that holds.
std::string doctor_json(const std::vector<DoctorCheck>& checks);
// The checklist for a terminal.
std::string doctor_text(const std::vector<DoctorCheck>& checks);

// Why this process may not read the game's memory, and the command that allows it.
struct AccessFacts {
  int error = 0;                    // errno of the refusal
  std::optional<int> ptrace_scope;  // kernel.yama.ptrace_scope
  std::uint32_t own_uid = 0;
  std::optional<std::uint32_t> game_uid;
  bool has_ptrace_capability = false;  // CAP_SYS_PTRACE in effect
  std::string program;                 // our own executable, for setcap
};
struct Advice {
  std::string detail;
  std::string fix;
};
Advice memory_access_advice(std::uint32_t pid, const AccessFacts& facts);

// The facts of this system about reading process pid (per platform); nothing when the refusal
// cannot be explained beyond the open failure itself.
std::optional<AccessFacts> access_facts(std::uint32_t pid);

// Whether this build can show the desktop window here (per platform); the reason when not.
std::optional<std::string> window_unavailable();

}  // namespace quorvane::cli
