#pragma once
#include <string_view>

namespace quorvane::base {

enum class LogLevel { error = 0, warn = 1, info = 2, debug = 3 };

// The level comes from QUORVANE_LOG ("error", "warn", "info" or "debug"; info when unset or unknown),
// read once. Messages go to standard error, one line each.
bool log_enabled(LogLevel level) noexcept;
void log(LogLevel level, std::string_view message) noexcept;

inline void log_debug(std::string_view message) noexcept { log(LogLevel::debug, message); }
inline void log_warn(std::string_view message) noexcept { log(LogLevel::warn, message); }

}  // namespace quorvane::base
