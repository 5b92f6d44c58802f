#include "cli/cli.hpp"

#include <array>
#include <utility>

namespace quorvane::cli {

int run(std::span<const std::string_view> args, bool& handled) {
  using Handler = int (*)(std::span<const std::string_view>);
  static constexpr std::array<std::pair<std::string_view, Handler>, 6> kCommands{{
      {"read", cmd_read},
      {"status", cmd_status},
      {"detect", cmd_detect},
      {"dump", cmd_dump},
      {"serve", cmd_serve},
      {"update", cmd_update},
  }};
  handled = false;
  if (args.empty()) return 0;
  for (const auto& [name, handler] : kCommands) {
    if (args[0] == name) {
      handled = true;
      return handler(args.subspan(1));
    }
  }
  return 0;
}

}  // namespace quorvane::cli
