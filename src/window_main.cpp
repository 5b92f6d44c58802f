// quorvane-window: the application with its desktop window. quorvane starts it, in its own place,
// when a window is to open; without a usable display it serves on loopback like quorvane does.
#include <string_view>
#include <vector>

#include "app/app.hpp"

int main(int argc, char** argv) {
  using namespace quorvane;
  std::vector<std::string_view> args(argv + 1, argv + argc);
  return app::run_app(args, app::open_desktop_window);
}
