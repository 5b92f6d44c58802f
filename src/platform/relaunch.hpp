#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace quorvane::platform {

// Replaces this process with a fresh start of the same program and arguments; environment entries
// in extra_environment ("NAME=value") are added, and the descriptors in inherited stay open in the
// new start (every other one is closed). Returns only when that fails, with the reason.
std::string relaunch_self(const std::vector<std::string>& extra_environment = {},
                          const std::vector<std::uintptr_t>& inherited = {});

}  // namespace quorvane::platform
