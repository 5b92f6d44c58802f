/*
 * Picks the history database's path: a non-empty QUORVANE_DATA_DIR wins, and the platform folder
 * is asked only without it.
 */
#include "history/data_folder.hpp"

#include <cstdlib>

namespace quorvane::history {

std::optional<std::filesystem::path> history_file() {
  if (const char* dir = std::getenv("QUORVANE_DATA_DIR"); dir && *dir) {
    return std::filesystem::path(dir) / "history.sqlite";
  }
  const auto folder = platform_data_folder();
  if (!folder) return std::nullopt;
  return *folder / "history.sqlite";
}

}  // namespace quorvane::history
