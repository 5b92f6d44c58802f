/*
 * Answers questions about this process through the C runtime, whose copy of the environment is
 * both read and changed here.
 */
#include "platform/process.hpp"

#include <fcntl.h>
#include <io.h>
#include <process.h>

#include <cstdio>
#include <cstdlib>

namespace quorvane::platform {

std::uint32_t own_pid() { return static_cast<std::uint32_t>(_getpid()); }

std::optional<std::string> take_environment(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  // Copied first, because removing the variable may invalidate the pointer.
  std::string text = value;
  _putenv_s(name, "");  // an empty value removes the variable
  return text;
}

// In text mode every \n written would go out as \r\n.
void set_stdout_binary() { _setmode(_fileno(stdout), _O_BINARY); }

}  // namespace quorvane::platform
