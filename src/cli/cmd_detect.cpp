#include <cstdio>

#include "cli/cli.hpp"
#include "commands/detect_fm.hpp"

namespace quorvane::cli {

int cmd_detect(std::span<const std::string_view> args) {
  if (!args.empty()) {
    std::fprintf(stderr, "quorvane detect: unexpected argument “%.*s”\nusage: quorvane detect\n",
                 static_cast<int>(args[0].size()), args[0].data());
    return 2;
  }
  std::puts(commands::detect_fm().c_str());
  return 0;
}

}  // namespace quorvane::cli
