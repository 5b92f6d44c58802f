/*
 * Prints the JSON that detect_fm returns and exits 0 whatever it says; any argument is refused.
 */
#include <cstdio>

#include "cli/cli.hpp"
#include "commands/detect_fm.hpp"

namespace quorvane::cli {

int cmd_detect(std::span<const std::string_view> args) {
  if (!args.empty()) return usage_error("detect", unknown_word_text(args[0]));
  std::puts(commands::detect_fm().c_str());
  return 0;
}

}  // namespace quorvane::cli
