// The program: a sub-command of the command line, or else the application.
#include <cstdio>
#include <string_view>
#include <vector>

#include "app/app.hpp"
#include "app/loopback_app.hpp"
#include "cli/cli.hpp"
#include "platform/guard.hpp"

int main(int argc, char** argv) {
  using namespace quorvane;
  std::vector<std::string_view> args(argv + 1, argv + argc);
  // Before any thread exists (the context thread, the window's, the thread pool), so that all of
  // them, and every child, inherit it.
  if (cli::needs_write_guard(args)) {
    if (const auto guarded = platform::install_write_guard(); !guarded) {
      std::fprintf(stderr, "quorvane: cannot make the game's memory unwritable: %s\n", guarded.error().c_str());
      return 1;
    }
  }
  const auto serve = [](const cli::ServeOptions& options) {
    return app::run_loopback_app({.port = options.port,
                                  .image = options.image,
                                  .open_browser = options.open_browser,
                                  .record_history = options.record_history});
  };
  if (const auto status = cli::run(args, serve)) return *status;
  return app::run_app(args);
}
