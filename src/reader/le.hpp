#pragma once
// The one place where fixed-width little-endian values are taken out of bytes that came from game
// memory or an image file. Assembling from single bytes keeps it free of alignment and aliasing
// concerns and independent of the host's byte order; callers check bounds first.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

namespace quorvane::reader {

template <std::integral T>
constexpr T load_le(std::span<const std::uint8_t> bytes, std::size_t offset) noexcept {
  using U = std::make_unsigned_t<T>;
  U value = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) value |= static_cast<U>(static_cast<U>(bytes[offset + i]) << (8 * i));
  return static_cast<T>(value);
}

}  // namespace quorvane::reader
