// quorvane-window: the application with its desktop window. quorvane starts it, in its own place,
// when a window is to open; without a usable display it serves on loopback like quorvane does.
#include <cstdio>
#include <string_view>
#include <vector>

#include "app/app.hpp"
#include "platform/guard.hpp"

int main(int argc, char** argv) {
  using namespace quorvane;
  std::vector<std::string_view> args(argv + 1, argv + argc);
  // quorvane's guard carries over to this program; started on its own, it puts up its own before
  // the window's threads exist (a second copy of the filter changes nothing).
  if (const auto guarded = platform::install_write_guard(); !guarded) {
    std::fprintf(stderr, "quorvane: cannot make the game's memory unwritable: %s\n", guarded.error().c_str());
    return 1;
  }
  return app::run_app(args, app::open_desktop_window);
}
