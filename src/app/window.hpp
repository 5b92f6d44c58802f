#pragma once
#include <filesystem>
#include <optional>

namespace quorvane::app {

// Opens the main window and runs its event loop until the window is closed; gives the exit status.
// Nothing, having said why on standard error, when this build has no window or there is no
// display: the caller then serves the front end on loopback instead.
std::optional<int> run_window(const std::optional<std::filesystem::path>& image);

}  // namespace quorvane::app
