#include "platform/desktop.hpp"

#include <windows.h>
#include <shellapi.h>

namespace quorvane::platform {

bool has_display() { return true; }

std::expected<void, std::string> open_url(const std::string& url) {
  const auto result = reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (result <= 32) return std::unexpected("ShellExecute failed with code " + std::to_string(result));
  return {};
}

}  // namespace quorvane::platform
