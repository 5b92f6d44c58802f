/*
 * Supplies the fallbacks for sources that implement only read() and regions(): read_into copies
 * out of a read(), and view lends nothing.
 */
#include "reader/memory_source.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "reader/le.hpp"

namespace quorvane::reader {

std::optional<std::size_t> MemorySource::read_into(std::uint64_t address, std::span<std::uint8_t> out) {
  const auto bytes = read(address, out.size());
  if (!bytes) return std::nullopt;
  // Guards both ways: a short transfer copies less, and a longer result cannot overrun out.
  const std::size_t n = std::min(bytes->size(), out.size());
  if (n != 0) std::memcpy(out.data(), bytes->data(), n);
  return n;
}

std::optional<std::span<const std::uint8_t>> MemorySource::view(std::uint64_t, std::uint64_t) { return std::nullopt; }

std::optional<std::uint32_t> read_u32(MemorySource& source, std::uint64_t address) {
  std::array<std::uint8_t, 4> b{};
  const auto got = source.read_into(address, b);
  // A short transfer would leave zeros in b that look like data.
  if (!got || *got < b.size()) return std::nullopt;
  return load_le<std::uint32_t>(b, 0);
}

}  // namespace quorvane::reader
