/*
 * Answers questions about this process through POSIX calls; taking a variable reads it and then
 * unsets it.
 */
#include "platform/process.hpp"

#include <unistd.h>

#include <cstdlib>

namespace quorvane::platform {

std::uint32_t own_pid() { return static_cast<std::uint32_t>(::getpid()); }

std::optional<std::string> take_environment(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  // Copied before unsetenv, after which the pointer from getenv may no longer be valid.
  std::string text = value;
  ::unsetenv(name);
  return text;
}

void set_stdout_binary() {}

}  // namespace quorvane::platform
