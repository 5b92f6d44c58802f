#include "app/app.hpp"

#include <cstdio>

namespace quorvane::app {

int run_app(std::span<const std::string_view>) {
  std::fputs("quorvane: the application window is not available in this build yet\n", stderr);
  return 2;
}

}  // namespace quorvane::app
