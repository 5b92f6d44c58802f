#include "base/log.hpp"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "base/text.hpp"

namespace quorvane::base {
namespace {

LogLevel configured_level() noexcept {
  const char* value = std::getenv("QUORVANE_LOG");
  const std::string_view text = value ? value : "";
  if (text == "error") return LogLevel::error;
  if (text == "warn") return LogLevel::warn;
  if (text == "debug") return LogLevel::debug;
  return LogLevel::info;
}

constexpr std::string_view kLevelNames[] = {"error", "warn", "info", "debug"};

}  // namespace

bool log_enabled(LogLevel level) noexcept {
  static const LogLevel threshold = configured_level();
  return static_cast<int>(level) <= static_cast<int>(threshold);
}

void log(LogLevel level, std::string_view message) noexcept {
  if (!log_enabled(level)) return;
  // Lines from worker threads and the event loop must not interleave mid-line.
  static std::mutex mutex;
  const std::lock_guard lock(mutex);
  const std::string_view name = kLevelNames[static_cast<int>(level)];
  // Messages quote what pages and files contain; one message must stay one line.
  std::string line;
  try {
    line = escape_controls(message);
  } catch (...) {
    return;
  }
  std::fprintf(stderr, "quorvane [%.*s] %.*s\n", static_cast<int>(name.size()), name.data(),
               static_cast<int>(line.size()), line.data());
}

}  // namespace quorvane::base
