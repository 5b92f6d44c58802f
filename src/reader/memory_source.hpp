#pragma once
// The only way any code looks at game memory. Implementations: the game process (per platform)
// and recorded memory images.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quorvane::reader {

using Bytes = std::vector<std::uint8_t>;

struct MemoryRegion {
  std::uint64_t base = 0;
  std::uint64_t size = 0;  // > 0
  friend bool operator==(const MemoryRegion&, const MemoryRegion&) = default;
};

class MemorySource {
 public:
  virtual ~MemorySource() = default;

  // The bytes of [address, address + length), or nothing when any of them cannot be read.
  // Length 0 gives an empty list. A source may hand back fewer bytes than asked (a short
  // transfer), so callers check the size they got.
  virtual std::optional<Bytes> read(std::uint64_t address, std::uint64_t length) = 0;

  // Every readable region, ascending by base, not overlapping.
  virtual std::vector<MemoryRegion> regions() = 0;

  // The same contract as read(), filling the caller's buffer instead of allocating one: the
  // number of bytes placed at the start of out (fewer than out.size() on a short transfer), or
  // nothing. Scanning hundreds of megabytes in chunks and reading millions of small words would
  // otherwise allocate per call; sources that can fill a span directly override this.
  virtual std::optional<std::size_t> read_into(std::uint64_t address, std::span<std::uint8_t> out);

  // read_into() for the search's chunks, which several threads read at once (see scan.hpp). A
  // source that keeps state between reads, such as a cache, goes around it here: a chunk is read
  // once, so nothing in it is worth keeping. Every other source must allow read_into() from
  // several threads.
  virtual std::optional<std::size_t> read_chunk_into(std::uint64_t address, std::span<std::uint8_t> out) {
    return read_into(address, out);
  }

  // All of [address, address + length) lent without a copy, when the source already holds those
  // bytes side by side in its own memory (a mapped image); nothing otherwise, and the caller reads
  // instead. The span stays valid while the source lives. A search through a whole image then
  // costs no more than looking at its bytes once. Sources over another process never lend.
  virtual std::optional<std::span<const std::uint8_t>> view(std::uint64_t address, std::uint64_t length);

  // Forgets whatever bytes the source kept from earlier reads, so that later reads see memory as it
  // is then (a game that has exited fails them). Sources that keep nothing need not override it.
  virtual void drop_kept() {}
};

// Four bytes at address as little-endian; nothing when fewer than four could be read.
std::optional<std::uint32_t> read_u32(MemorySource& source, std::uint64_t address);

}  // namespace quorvane::reader
