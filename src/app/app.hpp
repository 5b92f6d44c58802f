#pragma once
#include <span>
#include <string_view>

#include "app/window.hpp"

namespace quorvane::app {

// Opens the application (desktop window, or the loopback server when there is no display).
// args are the command-line words after the program name (for example "--image FILE"); window
// opens the desktop window.
int run_app(std::span<const std::string_view> args, WindowRunner window = run_window);

}  // namespace quorvane::app
