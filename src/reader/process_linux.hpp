#pragma once
// Linux-only parts of the game process that are worth testing on their own.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::reader {

// What the user is told when the system refuses to let us open the game for reading. `error` is
// the errno of the refusal, `program` the path of our own executable (for the capability command)
// and `ptrace_scope` the kernel.yama.ptrace_scope setting when it could be read.
std::string open_failure_text(std::uint32_t pid, int error, std::string_view program,
                              std::optional<int> ptrace_scope);

}  // namespace quorvane::reader
