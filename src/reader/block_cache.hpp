#pragma once
// Small reads from a source where every read is a call into the kernel (another process's memory),
// served from a few whole blocks of it read at once. Walking the player array and decoding its
// elements read a few words or one element at a time, in address order: without this, tens of
// thousands of players cost over a hundred thousand calls, more time than searching gigabytes.
// Large reads (search chunks) pass straight through.
//
// A block is read once and kept until drop_kept() or the end of the source, so a source over memory
// that changes sees each block as it was when first read; wrap a source for one read of the game,
// not for longer.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "reader/memory_source.hpp"

namespace quorvane::reader {

class BlockCache final : public MemorySource {
 public:
  static constexpr std::size_t kBlockSize = 32 * 1024;  // a power of two; blocks are aligned to it
  static constexpr std::size_t kBlocks = 4;              // the array, the names, and room for both walks
  static constexpr std::size_t kLargestCached = 4096;    // larger reads go to the source itself

  // Over a source the cache owns, or one that outlives it.
  explicit BlockCache(std::unique_ptr<MemorySource> inner);
  explicit BlockCache(MemorySource& inner) : inner_(inner) {}

  std::optional<Bytes> read(std::uint64_t address, std::uint64_t length) override;
  std::optional<std::size_t> read_into(std::uint64_t address, std::span<std::uint8_t> out) override;
  // Straight to the source: the blocks are not shared between threads.
  std::optional<std::size_t> read_chunk_into(std::uint64_t address, std::span<std::uint8_t> out) override {
    return inner_.read_chunk_into(address, out);
  }
  std::vector<MemoryRegion> regions() override;
  std::optional<std::span<const std::uint8_t>> view(std::uint64_t address, std::uint64_t length) override;
  void drop_kept() override;

 private:
  struct Block {
    std::uint64_t base = 0;
    std::size_t size = 0;  // 0: holds nothing
    std::uint64_t last_use = 0;
    std::unique_ptr<std::uint8_t[]> bytes;
  };

  // The block now holding all of [address, address + length), read in when needed; nothing when
  // the bytes are not all in one readable block, and the caller reads them directly.
  const Block* block_for(std::uint64_t address, std::size_t length);

  std::unique_ptr<MemorySource> owned_;
  MemorySource& inner_;
  std::optional<std::vector<MemoryRegion>> regions_;
  std::array<Block, kBlocks> blocks_;
  std::uint64_t uses_ = 0;
};

}  // namespace quorvane::reader
