/*
 * Answers the doctor's platform questions with fixed texts for Windows; only the pid is filled in,
 * and no facts about a refusal are gathered.
 */
#include "cli/doctor.hpp"

namespace quorvane::cli {

Advice memory_access_advice(std::uint32_t pid, const AccessFacts&) {
  return {"Windows refused to let Quorvane read fm.exe (pid " + std::to_string(pid) + ")",
          "Run Quorvane as the user the game runs as (not one as administrator and the other not)."};
}

std::optional<AccessFacts> access_facts(std::uint32_t) { return std::nullopt; }

std::optional<std::string> window_unavailable() { return "Windows has no desktop window yet"; }

}  // namespace quorvane::cli
