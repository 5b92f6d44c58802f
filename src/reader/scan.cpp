#include "reader/scan.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <unordered_set>

#include "reader/le.hpp"
#include "reader/scan_kernels.hpp"


namespace quorvane::reader {
namespace {

using Chunk = std::span<const std::uint8_t>;
using kernels::find_anchor_shape;
using kernels::find_signature;
using kernels::kNotFound;
using kernels::Signature;
constexpr std::uint64_t kNoAddress = std::numeric_limits<std::uint64_t>::max();
// The full search demands this many well-formed elements after a candidate before it walks.
constexpr std::uint64_t kProbeCount = 31;

std::uint32_t le32(Chunk chunk, std::size_t offset) { return load_le<std::uint32_t>(chunk, offset); }

// address + n, or kNoAddress when that would leave the address space.
std::uint64_t advance(std::uint64_t address, std::uint64_t n) {
  return address > kNoAddress - n ? kNoAddress : address + n;
}

// Reads every region in chunks of kChunkSize + kChunkOverlap bytes (shorter at a region's end)
// into one reused buffer and hands each readable chunk to visit, which returns false to stop. A
// chunk whose read fails is skipped; a short transfer is searched as far as it reached. Chunks are
// read even from a source that could lend them: each chunk is looked at once, and reading it into
// a buffer that stays in the cache costs less than faulting in and keeping gigabytes of pages.
template <typename Visit>
void for_each_chunk(MemorySource& source, Visit&& visit) {
  constexpr std::size_t kBufferSize = kChunkSize + kChunkOverlap;
  const auto regions = source.regions();
  // No larger than the largest region needs: small sources (tests, fuzzing) skip the 4 MiB.
  std::uint64_t largest = 0;
  for (const MemoryRegion& region : regions) largest = std::max(largest, region.size);
  const std::size_t buffer_size = static_cast<std::size_t>(std::min<std::uint64_t>(largest, kBufferSize));
  const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(buffer_size);
  for (const MemoryRegion& region : regions) {
    for (std::uint64_t offset = 0; offset < region.size; offset += kChunkSize) {
      const std::uint64_t remaining = region.size - offset;
      const std::uint64_t address = region.base + offset;
      if (address < region.base) break;  // the region claims to run past the address space
      const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, buffer_size));
      const auto got = source.read_into(address, {buffer.get(), length});
      if (got && !visit(address, Chunk{buffer.get(), std::min(*got, length)})) return;
      if (remaining <= kChunkSize) break;
    }
  }
}

// The three words at address, read one by one, have the anchor shape.
bool anchor_readable(MemorySource& source, std::uint64_t address) {
  if (address > kNoAddress - 12) return false;
  const auto x = read_u32(source, address);
  if (!x) return false;
  const auto y = read_u32(source, address + 4);
  if (!y) return false;
  const auto z = read_u32(source, address + 8);
  return z && is_anchor_shape(*x, *y, *z);
}

// The kProbeCount elements after the candidate are well-formed and their indices rise.
bool probe_following(MemorySource& source, std::uint64_t candidate, std::uint32_t index) {
  std::uint32_t prev = index;
  for (std::uint64_t t = 1; t <= kProbeCount; ++t) {
    if (candidate > kNoAddress - t * kElementStride) return false;
    const std::uint64_t at = candidate + t * kElementStride;
    if (!anchor_readable(source, at)) return false;
    const auto again = read_u32(source, at);
    if (!again || *again <= prev || *again > kMaxRecordIndex) return false;
    prev = *again;
  }
  return true;
}

Signature signature_of(const ScanHint& hint) {
  Signature signature{};
  const std::array<std::uint32_t, 3> words{hint.index, hint.uid, hint.uid};
  for (std::size_t w = 0; w < words.size(); ++w) {
    for (std::size_t b = 0; b < 4; ++b) signature[4 * w + b] = static_cast<std::uint8_t>(words[w] >> (8 * b));
  }
  return signature;
}

// The hinted search's look at one chunk: the run through the first match that still has the anchor
// shape when read again, or nothing.
std::optional<RecordRun> hint_in_chunk(MemorySource& source, const Signature& signature, std::uint64_t address, Chunk chunk) {
  for (std::size_t j = find_signature(chunk, 0, signature); j != kNotFound; j = find_signature(chunk, j + 1, signature)) {
    // Read again through the source: the bytes may have changed since the chunk was read.
    const std::uint64_t anchor = address + j;
    if (anchor_readable(source, anchor)) return walk_run(source, anchor);
  }
  return std::nullopt;
}

// False when the chunk itself shows that the element after the candidate at i is no anchor, so the
// first probe would fail. Most candidates in real memory are small integers that happen to line up;
// probing them through the source would fault in and keep resident nearly every page the search
// looks at once.
bool next_in_chunk_may_follow(Chunk chunk, std::size_t i) {
  const std::size_t next = i + kElementStride;
  if (next + 12 > chunk.size()) return true;
  const std::uint32_t x = le32(chunk, next);
  return is_anchor_shape(x, le32(chunk, next + 4), le32(chunk, next + 8)) && x > le32(chunk, i);
}

// The full search, fed one chunk at a time in address order.
class FullSearch {
 public:
  explicit FullSearch(MemorySource& source) : source_(source) {}

  void visit(std::uint64_t address, Chunk chunk) {
    std::size_t i = 0;
    while ((i = find_anchor_shape(chunk, i)) != kNotFound) {
      const std::uint64_t candidate = address + i;
      if (candidate < skip_until_) {
        // Everything below skip_until belongs to a run already walked; jump past it on the
        // chunk's own 4-byte grid.
        const std::uint64_t past = skip_until_ - address;
        i = past >= chunk.size() ? chunk.size() : std::max(i + 4, i + ((past - i + 3) & ~std::uint64_t{3}));
        continue;
      }
      if (!next_in_chunk_may_follow(chunk, i) || !probe_following(source_, candidate, le32(chunk, i))) {
        i += 4;
        continue;
      }
      const RecordRun run = walk_run(source_, candidate);
      if (verify_run(source_, run.first, run.last) && (!best_ || run.count > best_->count)) best_ = run;
      skip_until_ = advance(run.last, kElementStride);
      const std::uint64_t past = skip_until_ - address;
      i = past >= chunk.size() ? chunk.size() : std::max<std::size_t>(i + 4, static_cast<std::size_t>(past));
    }
  }

  const std::optional<RecordRun>& best() const { return best_; }

 private:
  MemorySource& source_;
  std::optional<RecordRun> best_;
  std::uint64_t skip_until_ = 0;
};

}  // namespace

std::optional<RecordRun> find_record_run(MemorySource& source, const ScanHint& hint) {
  // Both searches look at each chunk while it is in the buffer, so memory is read once: the full
  // search's work is only thrown away when the hint turns up a run long enough to trust. Memory
  // that does not change gives exactly what the hinted search followed by the full search gives.
  const Signature signature = signature_of(hint);
  bool hint_pending = hint.enabled == 1;
  std::optional<RecordRun> hinted;
  FullSearch full(source);
  for_each_chunk(source, [&](std::uint64_t address, Chunk chunk) {
    if (hint_pending && (hinted = hint_in_chunk(source, signature, address, chunk))) {
      hint_pending = false;
      if (hinted->count >= kTrustedHintRun) return false;
    }
    full.visit(address, chunk);
    return true;
  });
  std::optional<RecordRun> chosen;
  if (hinted && hinted->count >= kTrustedHintRun) {
    chosen = hinted;
  } else {
    const auto& found = full.best();
    chosen = found && (!hinted || found->count > hinted->count) ? found : hinted;
  }
  // A rejected choice is not replaced by the other candidate: the longer run is the array or
  // nothing is.
  if (chosen && verify_run(source, chosen->first, chosen->last)) return chosen;
  return std::nullopt;
}

std::optional<RecordRun> hint_scan(MemorySource& source, const ScanHint& hint) {
  const Signature signature = signature_of(hint);
  std::optional<RecordRun> result;
  for_each_chunk(source, [&](std::uint64_t address, Chunk chunk) {
    result = hint_in_chunk(source, signature, address, chunk);
    return !result;
  });
  return result;
}

std::optional<RecordRun> full_scan(MemorySource& source) {
  FullSearch full(source);
  for_each_chunk(source, [&](std::uint64_t address, Chunk chunk) {
    full.visit(address, chunk);
    return true;
  });
  return full.best();
}

RecordRun walk_run(MemorySource& source, std::uint64_t anchor) {
  const auto start = read_u32(source, anchor);
  if (!start) return {anchor, anchor, 1};

  std::uint64_t cur = anchor;
  std::uint32_t prev = *start;
  std::uint64_t count = 1;
  while (count < kMaxWalkSteps + 1 && cur >= kElementStride) {
    const std::uint64_t at = cur - kElementStride;
    if (!anchor_readable(source, at)) break;
    const auto again = read_u32(source, at);
    if (!again || *again == 0 || *again >= prev) break;
    cur = at;
    prev = *again;
    ++count;
  }
  const std::uint64_t first = cur;

  const auto restart = read_u32(source, anchor);
  if (!restart) return {first, anchor, count};
  cur = anchor;
  prev = *restart;
  for (std::uint64_t steps = 0; steps < kMaxWalkSteps && cur <= kNoAddress - kElementStride; ++steps) {
    const std::uint64_t at = cur + kElementStride;
    if (!anchor_readable(source, at)) break;
    const auto again = read_u32(source, at);
    if (!again || *again <= prev || *again > kMaxRecordIndex) break;
    cur = at;
    prev = *again;
    ++count;
  }
  return {first, cur, count};
}

bool verify_run(MemorySource& source, std::uint64_t first, std::uint64_t last) {
  constexpr std::size_t kDistinctNeeded = 10;
  if (last < first) return false;
  const std::uint64_t n = (last - first) / kElementStride + 1;
  const std::uint64_t step = std::max<std::uint64_t>(n / 100, 1);
  std::unordered_set<std::uint32_t> uids;
  for (std::uint64_t k = 0; k < n; k += step) {
    const std::uint64_t at = first + k * kElementStride;
    if (at > kNoAddress - 4) break;
    if (const auto uid = read_u32(source, at + 4)) {
      uids.insert(*uid);
      if (uids.size() >= kDistinctNeeded) return true;
    }
  }
  return false;
}

}  // namespace quorvane::reader
