/*
 * Offers the arguments to the command line first; the app runs only if that leaves handled false.
 */
#include <string_view>
#include <vector>

#include "app/app.hpp"
#include "cli/cli.hpp"

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  bool handled = false;
  const int status = quorvane::cli::run(args, handled);
  if (handled) return status;
  return quorvane::app::run_app(args);
}
