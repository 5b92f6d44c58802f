#pragma once
#include <span>
#include <string_view>

namespace quorvane::cli {

// Sub-commands of the command line. Each takes the words after its own name and returns the
// process exit status.
int cmd_read(std::span<const std::string_view> args);
int cmd_status(std::span<const std::string_view> args);
int cmd_detect(std::span<const std::string_view> args);
int cmd_dump(std::span<const std::string_view> args);
int cmd_serve(std::span<const std::string_view> args);
int cmd_update(std::span<const std::string_view> args);

// Runs the sub-command named by args[0]; returns nothing when args[0] names none, so the caller
// can open the application instead.
int run(std::span<const std::string_view> args, bool& handled);

}  // namespace quorvane::cli
