/*
 * Answers small reads by copying out of a few kept blocks and hands everything else to the wrapped
 * source. A read goes through read_into, which asks block_for for a block covering the whole
 * range; when there is none, the same request goes to the source directly, so a miss costs speed
 * but not the answer. The blocks, the use counter and the region list change without a lock, so
 * calls must not overlap.
 */
#include "reader/block_cache.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

namespace quorvane::reader {

BlockCache::BlockCache(std::unique_ptr<MemorySource> inner) : owned_(std::move(inner)), inner_(*owned_) {}

const BlockCache::Block* BlockCache::block_for(std::uint64_t address, std::size_t length) {
  if (length > std::numeric_limits<std::uint64_t>::max() - address) return nullptr;
  ++uses_;
  for (Block& block : blocks_) {
    // The offset is checked against the size first, so the subtraction after it cannot wrap.
    if (block.size != 0 && address >= block.base && address - block.base <= block.size &&
        length <= block.size - (address - block.base)) {
      block.last_use = uses_;
      return &block;
    }
  }
  // A block never reaches past the region it lies in, so its read does not fail for want of
  // bytes the caller never asked for.
  if (!regions_) regions_ = inner_.regions();
  // Finds the last region starting at or below address, which relies on the list ascending by
  // base.
  auto region = std::upper_bound(regions_->begin(), regions_->end(), address,
                                 [](std::uint64_t a, const MemoryRegion& r) { return a < r.base; });
  if (region == regions_->begin()) return nullptr;
  --region;
  const std::uint64_t into = address - region->base;
  if (into >= region->size || length > region->size - into) return nullptr;
  const std::uint64_t region_end = region->base + (region->size - 1);  // the last byte: no overflow
  const std::uint64_t aligned = address & ~std::uint64_t{kBlockSize - 1};
  const std::uint64_t start = std::max(aligned, region->base);
  const std::uint64_t last = std::min(aligned + (kBlockSize - 1), region_end);
  // With 32 KiB blocks, 16 bytes at 0x7FF8 end at 0x8007, past the last byte 0x7FFF.
  if (address + length - 1 > last) return nullptr;  // straddles two blocks: read directly
  // Evicts the least recently used block; one never filled has last_use 0 and goes first.
  Block& victim = *std::min_element(blocks_.begin(), blocks_.end(),
                                    [](const Block& a, const Block& b) { return a.last_use < b.last_use; });
  if (!victim.bytes) victim.bytes = std::make_unique_for_overwrite<std::uint8_t[]>(kBlockSize);
  const std::size_t size = static_cast<std::size_t>(last - start + 1);
  const auto got = inner_.read_into(start, {victim.bytes.get(), size});
  // A short read is still kept if it covers the requested bytes.
  if (!got || *got < address + length - start) {
    // The failed read may have overwritten the buffer, so its old base and size no longer describe
    // it.
    victim.size = 0;
    return nullptr;
  }
  victim.base = start;
  victim.size = std::min(*got, size);
  victim.last_use = uses_;
  return &victim;
}

std::optional<std::size_t> BlockCache::read_into(std::uint64_t address, std::span<std::uint8_t> out) {
  if (out.empty() || out.size() > kLargestCached) return inner_.read_into(address, out);
  if (const Block* block = block_for(address, out.size())) {
    std::memcpy(out.data(), block->bytes.get() + (address - block->base), out.size());
    return out.size();
  }
  return inner_.read_into(address, out);
}

std::optional<Bytes> BlockCache::read(std::uint64_t address, std::uint64_t length) {
  if (length == 0 || length > kLargestCached) return inner_.read(address, length);
  Bytes bytes(static_cast<std::size_t>(length));
  const auto got = read_into(address, bytes);
  if (!got) return std::nullopt;
  bytes.resize(*got);
  return bytes;
}

std::vector<MemoryRegion> BlockCache::regions() {
  regions_ = inner_.regions();
  return *regions_;
}

void BlockCache::drop_kept() {
  // The buffers stay allocated for the next fill.
  for (Block& block : blocks_) block.size = 0;
  inner_.drop_kept();
}

std::optional<std::span<const std::uint8_t>> BlockCache::view(std::uint64_t address, std::uint64_t length) {
  return inner_.view(address, length);
}

}  // namespace quorvane::reader
