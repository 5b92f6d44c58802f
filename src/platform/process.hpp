#pragma once
// This process as the operating system sees it.
#include <cstdint>
#include <optional>
#include <string>

namespace quorvane::platform {

std::uint32_t own_pid();

// The value of an environment variable, removed from this process's environment so that nothing
// started later inherits it. Nothing when it is not set.
std::optional<std::string> take_environment(const char* name);

// Standard output writes its bytes unchanged (no line-ending translation).
void set_stdout_binary();

}  // namespace quorvane::platform
