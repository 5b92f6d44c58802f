#pragma once
// The application served to a browser: `quorvane serve`, and `quorvane` where there is no display.
#include <filesystem>
#include <optional>

namespace quorvane::app {

struct LoopbackAppOptions {
  // Nothing: Quorvane's own port, or any free one when another program holds it. 0: any free port.
  std::optional<unsigned short> port;
  std::optional<std::filesystem::path> image;
  bool open_browser = true;
  bool record_history = false;  // keep reads of the image in the history too
  // Shown as an application window (open_app_window) that ends the app once its last page has
  // gone: the desktop app where there is no native window.
  bool app_window = false;
};

// Runs until interrupted (SIGINT, SIGTERM) or the front end invokes "exit"; "restart" starts the
// program again on the same address and listening socket, so an open page can carry on. Returns the
// exit status.
int run_loopback_app(const LoopbackAppOptions& options);

}  // namespace quorvane::app
