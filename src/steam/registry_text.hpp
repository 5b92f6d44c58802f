#pragma once
// What a registry value's type and bytes mean as text. Plain rules, tested on every platform;
// steam_root_windows.cpp hands them what RegQueryValueExW returned.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace quorvane::steam {

inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegMultiSz = 7;

// REG_SZ, REG_EXPAND_SZ and REG_MULTI_SZ are text: UTF-16 (bad units become U+FFFD) with the
// trailing NULs removed, not expanded, a multi-string's separating NULs turned into line feeds.
// Any other type is no text at all.
std::optional<std::string> registry_text(std::uint32_t type, std::span<const std::uint8_t> data);

}  // namespace quorvane::steam
