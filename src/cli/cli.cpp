#include "cli/cli.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "base/version.hpp"

namespace quorvane::cli {

bool needs_write_guard(std::span<const std::string_view> args) {
  static constexpr std::array<std::string_view, 6> kUnguarded{"detect", "update", "doctor", "history", "--version", "version"};
  return args.empty() || std::find(kUnguarded.begin(), kUnguarded.end(), args[0]) == kUnguarded.end();
}

std::optional<int> run(std::span<const std::string_view> args, const ServeApp& serve) {
  using Handler = int (*)(std::span<const std::string_view>);
  static constexpr std::array<std::pair<std::string_view, Handler>, 7> kCommands{{
      {"read", cmd_read},
      {"status", cmd_status},
      {"detect", cmd_detect},
      {"dump", cmd_dump},
      {"update", cmd_update},
      {"history", cmd_history},
      {"doctor", cmd_doctor},
  }};
  if (args.empty()) return std::nullopt;
  if (args[0] == "--version" || args[0] == "version") {
    std::printf("quorvane %.*s\n", static_cast<int>(base::kVersion.size()), base::kVersion.data());
    return 0;
  }
  if (args[0] == "serve") return cmd_serve(args.subspan(1), serve);
  for (const auto& [name, handler] : kCommands) {
    if (args[0] == name) return handler(args.subspan(1));
  }
  return std::nullopt;
}

}  // namespace quorvane::cli
