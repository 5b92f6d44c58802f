#pragma once
// Where the history database lives: QUORVANE_DATA_DIR when set (tests, portable use); otherwise
// the platform's folder for an application's own data.
#include <filesystem>
#include <optional>

namespace quorvane::history {

// The platform folder: $XDG_DATA_HOME/quorvane (~/.local/share/quorvane when unset) on Linux,
// %LOCALAPPDATA%\Quorvane on Windows. Nothing when no home or profile folder is known.
std::optional<std::filesystem::path> platform_data_folder();

// The history database's path (QUORVANE_DATA_DIR/history.sqlite, or history.sqlite in the platform
// folder), or nothing when no folder is known.
std::optional<std::filesystem::path> history_file();

inline constexpr const char* kNoDataFolderText =
    "History is off: no folder for Quorvane's data is known (set HOME, or QUORVANE_DATA_DIR). Reads go on as usual.";

}  // namespace quorvane::history
