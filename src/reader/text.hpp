#pragma once
// Strict Unicode handling for texts that come out of game memory: nothing here trusts its input.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.hpp"

namespace quorvane::reader::text {

using base::next_utf8;
using base::Utf8Step;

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
