#include <cstdio>

#include "cli/cli.hpp"

namespace quorvane::cli {

int cmd_read(std::span<const std::string_view>) {
  std::fputs("quorvane read: not available in this build yet\n", stderr);
  return 2;
}

}  // namespace quorvane::cli
