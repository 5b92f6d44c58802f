#include "platform/display.hpp"

namespace quorvane::platform {

// A Windows session always has its desktop.
std::optional<std::string> display_unavailable() { return std::nullopt; }

}  // namespace quorvane::platform
