#pragma once
// Text helpers every folder may use: UTF-8 stepping and validation, ASCII case-folding. Nothing
// here trusts its input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvane::base {

// One UTF-8 sequence at bytes[at]. Invalid (overlong, surrogate, above U+10FFFF, truncated or a
// stray continuation byte): valid is false and length is 1, so a caller can step over the bad byte.
// Works on any sequence of byte-sized values (raw game bytes as well as std::string) without
// reinterpreting storage.
struct Utf8Step {
  char32_t code_point = 0;
  std::size_t length = 1;
  bool valid = false;
};

template <class Bytes>
constexpr Utf8Step next_utf8(const Bytes& bytes, std::size_t at) noexcept {
  const std::size_t available = bytes.size() - at;
  if (available == 0) return {};
  const auto lead = static_cast<std::uint8_t>(bytes[at]);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t length = 0;
  char32_t code_point = 0;
  char32_t lowest = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, code_point = lead & 0x1Fu, lowest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code_point = lead & 0x0Fu, lowest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code_point = lead & 0x07u, lowest = 0x10000;
  } else {
    return {};
  }
  if (available < length) return {};
  for (std::size_t i = 1; i < length; ++i) {
    const auto continuation = static_cast<std::uint8_t>(bytes[at + i]);
    if ((continuation & 0xC0) != 0x80) return {};
    code_point = (code_point << 6) | (continuation & 0x3Fu);
  }
  if (code_point < lowest || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) return {};
  return {code_point, length, true};
}

// True when every byte belongs to a well-formed UTF-8 sequence.
bool is_valid_utf8(std::string_view text) noexcept;

constexpr char ascii_lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
std::string ascii_lower(std::string_view text);
// Equal when compared with A–Z folded to a–z; every other byte must match exactly.
bool equals_ascii_case_insensitive(std::string_view a, std::string_view b) noexcept;

// The text with everything that is not printed as itself written as an escape, so text from outside
// cannot start a new line, rewrite one or turn one around in a log: ASCII controls and bytes that
// are not UTF-8 as \xNN; C1 controls, line and paragraph separators, bidirectional marks,
// embeddings, overrides and isolates, and other invisible format characters as \uNNNN (\UNNNNNNNN
// beyond U+FFFF).
std::string escape_controls(std::string_view text);

}  // namespace quorvane::base
