/*
 * Runs the checks against the default port and prints them as text or JSON. The exit status
 * follows ready_to_read in both forms, so a script can test it without parsing the output.
 */
#include <cstdio>

#include "cli/cli.hpp"
#include "cli/doctor.hpp"
#include "server/loopback_http.hpp"

namespace quorvane::cli {

int cmd_doctor(std::span<const std::string_view> args) {
  bool json = false;
  for (const auto arg : args) {
    if (arg != "--json") return usage_error("doctor", unknown_word_text(arg));
    json = true;
  }
  const auto checks = run_doctor({.consider = {}, .port = server::kDefaultPort, .steam_root = std::nullopt});
  std::fputs(json ? (doctor_json(checks) + "\n").c_str() : doctor_text(checks).c_str(), stdout);
  return ready_to_read(checks) ? 0 : 1;
}

}  // namespace quorvane::cli
