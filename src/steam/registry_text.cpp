/*
 * Turns a registry value's bytes into UTF-8: the type decides whether they are text, then byte
 * pairs, low byte first, become UTF-16 units to convert.
 */
#include "steam/registry_text.hpp"

#include <algorithm>

#include "base/utf16.hpp"

namespace quorvane::steam {

std::optional<std::string> registry_text(std::uint32_t type, std::span<const std::uint8_t> data) {
  if (type != kRegSz && type != kRegExpandSz && type != kRegMultiSz) return std::nullopt;
  // An odd last byte is ignored: 5 bytes give 2 units.
  std::u16string units(data.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  }
  while (!units.empty() && units.back() == u'\0') units.pop_back();
  auto text = base::utf16_to_utf8(units);
  if (type == kRegMultiSz) std::ranges::replace(text, '\0', '\n');
  return text;
}

}  // namespace quorvane::steam
