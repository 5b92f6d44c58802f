#pragma once
#include <filesystem>
#include <optional>

namespace quorvane::app {

// Opens the main window and runs its event loop until the window is closed; gives the exit status.
// Nothing, having said why on standard error, when this build has no window or there is no
// display: the caller then serves the front end on loopback instead.
std::optional<int> run_window(const std::optional<std::filesystem::path>& image);

// The window itself, in the quorvane-window program, with the same contract. Where the toolkit is
// there, run_window in quorvane starts that program in its place, so that only a window pays for
// loading the toolkit.
std::optional<int> open_desktop_window(const std::optional<std::filesystem::path>& image);

using WindowRunner = std::optional<int> (*)(const std::optional<std::filesystem::path>& image);

inline constexpr const char* kNoDisplayMessage =
    "quorvane: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); serving the front end on loopback instead\n";

}  // namespace quorvane::app
