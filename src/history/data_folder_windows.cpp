/*
 * Reads LOCALAPPDATA as wide characters, so non-ASCII profile paths survive; unset or empty gives
 * nothing.
 */
#include <cstdlib>

#include "history/data_folder.hpp"

namespace quorvane::history {

std::optional<std::filesystem::path> platform_data_folder() {
  if (const wchar_t* local = _wgetenv(L"LOCALAPPDATA"); local && *local) {
    return std::filesystem::path(local) / L"Quorvane";
  }
  return std::nullopt;
}

}  // namespace quorvane::history
