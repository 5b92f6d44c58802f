#pragma once
#include <string>
#include <vector>

namespace quorvane::platform {

// Replaces this process with a fresh start of the same program and arguments; environment entries
// in extra_environment ("NAME=value") are added. Returns only when that fails, with the reason.
std::string relaunch_self(const std::vector<std::string>& extra_environment = {});

}  // namespace quorvane::platform
