#pragma once
#include <filesystem>
#include <optional>

namespace quorvane::app {

// Opens the main window and runs its event loop until the window is closed. Returns the exit status.
int run_window(const std::optional<std::filesystem::path>& image);

}  // namespace quorvane::app
