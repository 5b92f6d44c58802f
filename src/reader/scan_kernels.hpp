#pragma once
// The two searches the scanner runs over every readable byte: a 12-byte signature at any offset,
// and the anchor shape at 4-byte steps. Each has a vector form that looks at 32 positions at a
// time, chosen at run time because the program must run on any x86-64, and a plain form used for
// the ends of chunks and on other processors. Both forms give the same answers.
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

namespace quorvane::reader::kernels {

using Bytes = std::span<const std::uint8_t>;
using Signature = std::array<std::uint8_t, 12>;
inline constexpr std::size_t kNotFound = std::numeric_limits<std::size_t>::max();

// First offset j >= from with bytes[j, j + 12) == signature, or kNotFound.
std::size_t find_signature(Bytes bytes, std::size_t from, const Signature& signature);
// First offset from, from + 4, … whose three words have the anchor shape, or kNotFound.
std::size_t find_anchor_shape(Bytes bytes, std::size_t from);

// The forms behind them, for tests that hold one against the other.
std::size_t find_signature_plain(Bytes bytes, std::size_t from, const Signature& signature);
std::size_t find_anchor_shape_plain(Bytes bytes, std::size_t from);
// True when this processor runs the vector forms; the two below may be called only then.
bool have_vector_forms();
std::size_t find_signature_vector(Bytes bytes, std::size_t from, const Signature& signature);
std::size_t find_anchor_shape_vector(Bytes bytes, std::size_t from);
// Forms twice as wide again (64 positions at a time), where the processor has them; callable only
// when have_wide_forms().
bool have_wide_forms();
std::size_t find_signature_wide(Bytes bytes, std::size_t from, const Signature& signature);
std::size_t find_anchor_shape_wide(Bytes bytes, std::size_t from);

}  // namespace quorvane::reader::kernels
