#pragma once
// How this platform spells the paths the installation search builds. The search itself is
// portable; only these rules and the Steam root lookup differ between platforms.
#include <span>
#include <string>
#include <string_view>

namespace quorvane::steam {

struct PathRules {
  char separator;                             // put between a root and a relative part
  std::span<const std::string_view> game_folders;  // the game folder below a library, tried in order
  // Steam on Windows may report its root with forward slashes; the backslash spelling is then
  // tried before the one as read.
  bool try_backslash_root;
};

const PathRules& platform_path_rules();

}  // namespace quorvane::steam
