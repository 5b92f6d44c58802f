// Steam on Linux and Steam Deck: the game runs under Proton, but its library layout is the same as
// on Windows, with forward slashes only.
#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "steam/installation.hpp"
#include "steam/path_rules.hpp"

namespace quorvane::steam {

namespace {

constexpr std::array<std::string_view, 1> kGameFolders{"steamapps/common/Football Manager 26"};

// The usual roots, in the order Steam's own launcher resolves them: the classic symlink, the
// native install, the Flatpak sandbox.
constexpr std::array<std::string_view, 3> kRootsBelowHome{
    ".steam/steam",
    ".local/share/Steam",
    ".var/app/com.valvesoftware.Steam/.local/share/Steam",
};

std::optional<std::string> home_folder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return std::string(home);
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr &&
                                                     *entry->pw_dir != '\0') {
    return std::string(entry->pw_dir);
  }
  return std::nullopt;
}

}  // namespace

const PathRules& platform_path_rules() {
  static const PathRules rules{'/', kGameFolders, false};
  return rules;
}

std::optional<std::string> find_steam_root() {
  const auto home = home_folder();
  if (!home) return std::nullopt;
  for (const auto relative : kRootsBelowHome) {
    std::string candidate = *home;
    if (candidate.back() != '/') candidate += '/';
    candidate += relative;
    std::error_code error;
    if (std::filesystem::is_directory(candidate, error)) return candidate;
  }
  return std::nullopt;
}

}  // namespace quorvane::steam
