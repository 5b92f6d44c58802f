// Steam on Windows records its folder in the registry: per user, and for 64-bit Windows under the
// 32-bit view of the machine's software key.
#include <windows.h>

#include <algorithm>
#include <array>
#include <vector>

#include "steam/installation.hpp"
#include "steam/path_rules.hpp"
#include "steam/registry_text.hpp"

namespace quorvane::steam {

namespace {

// Steam's own layout is written with forward slashes; folders made by hand use backslashes.
constexpr std::array<std::string_view, 2> kGameFolders{"steamapps/common/Football Manager 26",
                                                       "steamapps\\common\\Football Manager 26"};

class RegistryKey {
 public:
  RegistryKey(HKEY root, const wchar_t* path) {
    if (::RegOpenKeyExW(root, path, 0, KEY_READ, &key_) != ERROR_SUCCESS) key_ = nullptr;
  }
  ~RegistryKey() {
    if (key_ != nullptr) ::RegCloseKey(key_);
  }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  std::optional<std::string> text(const wchar_t* name) const {
    if (key_ == nullptr) return std::nullopt;
    std::vector<std::uint8_t> data(512);
    for (;;) {
      DWORD type = 0;
      auto size = static_cast<DWORD>(data.size());
      const LSTATUS status = ::RegQueryValueExW(key_, name, nullptr, &type, data.data(), &size);
      if (status == ERROR_MORE_DATA) {
        data.resize(size);  // the value grew between the calls, or the first guess was short
        continue;
      }
      if (status != ERROR_SUCCESS) return std::nullopt;
      data.resize(std::min<std::size_t>(size, data.size()));
      return registry_text(type, data);
    }
  }

 private:
  HKEY key_ = nullptr;
};

std::optional<std::string> steam_path(HKEY root, const wchar_t* key, const wchar_t* value) {
  auto text = RegistryKey(root, key).text(value);
  if (!text || text->empty()) return std::nullopt;
  return text;
}

}  // namespace

const PathRules& platform_path_rules() {
  static const PathRules rules{'\\', kGameFolders, true};
  return rules;
}

std::optional<std::string> find_steam_root() {
  if (auto root = steam_path(HKEY_CURRENT_USER, L"Software\\Valve\\Steam", L"SteamPath")) return root;
  return steam_path(HKEY_LOCAL_MACHINE, L"SOFTWARE\\WOW6432Node\\Valve\\Steam", L"InstallPath");
}

}  // namespace quorvane::steam
