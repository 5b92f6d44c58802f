/*
 * Turns raw UTF-8 or UTF-16 into code points and code points into trimmed UTF-8 for display.
 * Decoding is all or nothing: one bad sequence discards the whole text, so a caller never gets
 * part of one. display_text works on the decoded form and encodes what it keeps through
 * append_utf8.
 */
#include "reader/text.hpp"

#include <algorithm>

namespace quorvane::reader::text {

std::optional<std::u32string> decode_utf8(std::span<const std::uint8_t> bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const auto step = next_utf8(bytes, at);
    if (!step.valid) return std::nullopt;
    out.push_back(step.code_point);
    at += step.length;
  }
  return out;
}

std::optional<std::u32string> decode_utf16(std::span<const char16_t> units) {
  std::u32string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char32_t unit = units[i];
    if (unit >= 0xDC00 && unit <= 0xDFFF) return std::nullopt;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      // A high surrogate as the last unit has no partner; this test must come before units[i + 1]
      // is read.
      if (i + 1 == units.size()) return std::nullopt;
      const char32_t low = units[i + 1];
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      out.push_back(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
      ++i;
    } else {
      out.push_back(unit);
    }
  }
  return out;
}

// The ranges follow how many payload bits fit in one to four bytes; U+20AC takes three: E2 82 AC.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool is_white_space(char32_t cp) noexcept {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
         cp == 0x3000;
}

std::optional<std::string> display_text(std::u32string_view code_points) {
  // Runs before trimming, so a tab or line break rejects the text even at its ends.
  if (std::any_of(code_points.begin(), code_points.end(), [](char32_t cp) { return cp < 0x20; })) {
    return std::nullopt;
  }
  const auto first = std::find_if_not(code_points.begin(), code_points.end(), is_white_space);
  // The backward search stops at first. Without that bound, text of nothing but spaces would put
  // last before first, and the loop below would run past the end.
  const auto last = std::find_if_not(code_points.rbegin(), std::make_reverse_iterator(first), is_white_space).base();
  if (first == last) return std::nullopt;
  std::string out;
  out.reserve(static_cast<std::size_t>(last - first) * 2);
  for (auto it = first; it != last; ++it) append_utf8(out, *it);
  return out;
}

}  // namespace quorvane::reader::text
