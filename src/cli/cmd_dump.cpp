#include <cstdio>

#include "cli/cli.hpp"

namespace quorvane::cli {

int cmd_dump(std::span<const std::string_view>) {
  std::fputs("quorvane dump: not available in this build yet\n", stderr);
  return 2;
}

}  // namespace quorvane::cli
