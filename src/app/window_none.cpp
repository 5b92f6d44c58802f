// Builds without a window toolkit: the app is always the loopback server.
#include <cstdio>

#include "app/window.hpp"

namespace quorvane::app {

std::optional<int> run_window(const std::optional<std::filesystem::path>&) {
  std::fputs("quorvane: this build has no desktop window; serving the front end on loopback instead\n", stderr);
  return std::nullopt;
}

}  // namespace quorvane::app
