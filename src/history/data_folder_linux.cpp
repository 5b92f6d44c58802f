#include <cstdlib>

#include "history/data_folder.hpp"

namespace quorvane::history {

std::optional<std::filesystem::path> platform_data_folder() {
  // A relative XDG_DATA_HOME is not a usable folder (it would follow the working directory): ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return std::filesystem::path(xdg) / "quorvane";
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::filesystem::path(home) / ".local" / "share" / "quorvane";
  }
  return std::nullopt;
}

}  // namespace quorvane::history
