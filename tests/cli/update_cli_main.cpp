// The command line alone, for the update tests: the same code as the program's, linked with the
// test build's update key. It has no app to serve, so `serve` fails here.
#include <string_view>
#include <vector>

#include "cli/cli.hpp"

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  const auto no_app = [](const quorvane::cli::ServeOptions&) { return 1; };
  return quorvane::cli::run(args, no_app).value_or(2);
}
