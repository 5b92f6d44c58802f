#include "reader/memory_source.hpp"

namespace quorvane::reader {

std::optional<std::uint32_t> read_u32(MemorySource& source, std::uint64_t address) {
  const auto bytes = source.read(address, 4);
  if (!bytes || bytes->size() < 4) return std::nullopt;
  const auto& b = *bytes;
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

}  // namespace quorvane::reader
