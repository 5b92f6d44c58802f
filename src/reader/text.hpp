#pragma once
// Strict Unicode handling for texts that come out of game memory: nothing here trusts its input.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::reader::text {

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

std::optional<std::u32string> decode_utf8(std::span<const std::uint8_t> bytes);
// An unpaired surrogate gives nothing.
std::optional<std::u32string> decode_utf16(std::span<const char16_t> units);

void append_utf8(std::string& out, char32_t code_point);

// The Unicode White_Space property.
bool is_white_space(char32_t code_point) noexcept;

// What a name may become on screen: nothing when a character is below U+0020 or when nothing
// remains after trimming white space at both ends; otherwise the trimmed text as UTF-8.
std::optional<std::string> display_text(std::u32string_view code_points);

// Calls visit with each word of a UTF-8 text, split at runs of white space, in order.
// Undecodable bytes count as word bytes. Nothing is allocated.
template <class Visit>
void for_each_word(std::string_view text, Visit&& visit) {
  std::size_t word_start = 0;
  bool in_word = false;
  for (std::size_t at = 0; at < text.size();) {
    const auto step = next_utf8(text, at);
    const bool space = step.valid && is_white_space(step.code_point);
    if (space && in_word) visit(text.substr(word_start, at - word_start));
    if (!space && !in_word) word_start = at;
    in_word = !space;
    at += step.length;
  }
  if (in_word) visit(text.substr(word_start));
}

}  // namespace quorvane::reader::text
