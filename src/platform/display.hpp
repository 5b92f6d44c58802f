#pragma once
// Whether a window can be shown here: not only that a display is named, but that it answers.
#include <optional>
#include <string>

namespace quorvane::platform {

// Nothing when the display named by WAYLAND_DISPLAY or DISPLAY accepts a connection (always on
// Windows); otherwise why a window cannot open, as one sentence without a final stop.
std::optional<std::string> display_unavailable();

}  // namespace quorvane::platform
