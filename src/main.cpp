// The program: a sub-command of the command line, or else the application.
#include <string_view>
#include <vector>

#include "app/app.hpp"
#include "app/loopback_app.hpp"
#include "cli/cli.hpp"

int main(int argc, char** argv) {
  using namespace quorvane;
  std::vector<std::string_view> args(argv + 1, argv + argc);
  const auto serve = [](const cli::ServeOptions& options) {
    return app::run_loopback_app({.port = options.port,
                                  .image = options.image,
                                  .open_browser = options.open_browser,
                                  .record_history = options.record_history});
  };
  if (const auto status = cli::run(args, serve)) return *status;
  return app::run_app(args);
}
