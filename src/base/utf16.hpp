#pragma once
// UTF-16 as Windows hands it over (process names, registry values, paths), to UTF-8 text.
#include <string>
#include <string_view>

namespace quorvane::base {

// Every unpaired surrogate becomes U+FFFD; everything else is converted exactly, NULs included.
std::string utf16_to_utf8(std::u16string_view units);

// UTF-8 to UTF-16; every byte that is not part of a well-formed sequence becomes U+FFFD.
std::u16string utf8_to_utf16(std::string_view text);

}  // namespace quorvane::base
