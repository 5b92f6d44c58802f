#pragma once
// Finding Football Manager 26 through Steam: the Steam root, its list of library folders, and the
// game folder inside one of those libraries. Nothing here reports an error: every failure just
// means "not found here", and the search moves on.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::steam {

struct Installation {
  std::string install_dir;  // the game folder
  std::string exe_path;     // fm.exe inside it
  friend bool operator==(const Installation&, const Installation&) = default;
};

// Library roots named by a libraryfolders.vdf text, in file order, without empty or repeated
// entries. A tolerant line reading, not a grammar of the format.
std::vector<std::string> parse_library_folders(std::string_view vdf_text);

// The first library, in list order, whose game folder holds fm.exe.
std::optional<Installation> find_game_in_libraries(const std::vector<std::string>& libraries);

// The Steam root on this machine: per platform (registry on Windows, the usual home folders here).
std::optional<std::string> find_steam_root();

// Libraries listed by the Steam root's libraryfolders.vdf first, the root itself last.
std::optional<Installation> discover_installation_at(const std::string& steam_root);

// find_steam_root, then discover_installation_at.
std::optional<Installation> discover_installation();

}  // namespace quorvane::steam
