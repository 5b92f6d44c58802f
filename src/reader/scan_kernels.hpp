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

// The two signature bytes the vector forms test first, at every offset: the least common-looking
// values in it, so that few offsets go on to the full comparison. Game memory is full of zeros,
// all-ones words and small integers, and a hint's first and last bytes are often exactly those.
struct SignatureProbe {
  std::size_t first;
  std::size_t second;
};
constexpr SignatureProbe probe_of(const Signature& signature) {
  const auto rarity = [](std::uint8_t v) {
    if (v == 0x00) return 0;
    if (v == 0xFF) return 1;
    if (v < 0x10) return 2;
    if (v >= 0x20 && v < 0x7F) return 3;
    return 4;
  };
  SignatureProbe probe{0, 1};
  for (std::size_t k = 0; k < signature.size(); ++k) {
    if (rarity(signature[k]) > rarity(signature[probe.first])) probe.first = k;
  }
  probe.second = probe.first == 0 ? 1 : 0;
  for (std::size_t k = 0; k < signature.size(); ++k) {
    if (k == probe.first) continue;
    // Between equal rarities the one further away: neighbouring bytes of one word go together.
    const int r = rarity(signature[k]), best = rarity(signature[probe.second]);
    const auto gap = [&](std::size_t x) { return x > probe.first ? x - probe.first : probe.first - x; };
    if (r > best || (r == best && gap(k) > gap(probe.second))) probe.second = k;
  }
  return probe;
}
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
