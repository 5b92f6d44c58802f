/*
 * Prints the reader's status as found through a process locator and returns 0 whatever it says; an
 * argument is a usage error.
 */
#include <cstdio>
#include <string>

#include "cli/cli.hpp"
#include "commands/process_locator.hpp"
#include "commands/reader_status.hpp"

namespace quorvane::cli {

int cmd_status(std::span<const std::string_view> args) {
  if (!args.empty()) return usage_error("status", unknown_word_text(args[0]));
  commands::ProcessLocator locator;
  std::puts(commands::reader_status(locator).c_str());
  return 0;
}

}  // namespace quorvane::cli
