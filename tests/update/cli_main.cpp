// The command line alone, for the update tests: the same code as the program's, linked with the
// test build's update key.
#include <string_view>
#include <vector>

#include "cli/cli.hpp"

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  bool handled = false;
  const int status = quorvane::cli::run(args, handled);
  return handled ? status : 2;
}
