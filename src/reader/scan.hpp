#pragma once
// Finding the game's player array. Every element carries at byte 320 of its 968-byte stride an
// anchor of three little-endian words (record index, uid, uid again) with strictly increasing
// indices along the array. The search looks for such a run of anchors, extends it both ways and
// keeps it only when enough distinct uids appear in it.
#include <cstdint>
#include <optional>

#include "reader/memory_source.hpp"
#include "reader/record.hpp"

namespace quorvane::reader {

inline constexpr std::uint32_t kMaxRecordIndex = 70000;
inline constexpr std::uint32_t kMaxUid = 0x0FFF'FFFF;
// Memory is searched in chunks of this size, each read with a small overlap so that an anchor
// straddling a chunk border lies wholly inside the earlier chunk.
inline constexpr std::uint64_t kChunkSize = 0x40'0000;
inline constexpr std::uint64_t kChunkOverlap = 16;
// A walk takes at most this many elements on each side of its starting anchor.
inline constexpr std::uint64_t kMaxWalkSteps = 80'000;
// A hinted run this long is trusted without looking for a longer one elsewhere.
inline constexpr std::uint64_t kTrustedHintRun = 1000;

// One known player's anchor, looked for byte by byte before the full search.
struct ScanHint {
  std::uint32_t enabled = 0;  // 1 = use the hint
  std::uint32_t index = 0;
  std::uint32_t uid = 0;
};

// Anchor addresses of the first and last element of a run; count = (last - first) / 968 + 1.
struct RecordRun {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  std::uint64_t count = 0;
  friend bool operator==(const RecordRun&, const RecordRun&) = default;
};

// Record index, uid and uid again, as the three words at an anchor must look.
constexpr bool is_anchor_shape(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  return x >= 1 && x <= kMaxRecordIndex && y >= 1 && y <= kMaxUid && z == y;
}

// The player array: the hinted run when it is long enough, otherwise the longer of the hinted
// run and the best run of the full search; nothing unless the chosen run verifies.
// helpers: how many threads besides the caller read and look at chunks (0: the caller alone); the
// result never depends on it. Left out, it is picked for the source and the machine. With helpers,
// the source's read_chunk_into() is called from several threads at once; everything else only
// from the caller's.
std::optional<RecordRun> find_record_run(MemorySource& source, const ScanHint& hint,
                                         std::optional<unsigned> helpers = std::nullopt);

// The run through the first place in memory that holds the hint's 12-byte anchor and still has
// the anchor shape when read again. Not verified.
std::optional<RecordRun> hint_scan(MemorySource& source, const ScanHint& hint);

// The longest verified run whose first anchor is followed by at least 31 well-formed elements;
// of equally long runs the one found first (lowest address) wins.
std::optional<RecordRun> full_scan(MemorySource& source);

// The run through the anchor at address, extended backwards while indices fall and forwards
// while they rise (up to the largest record index). At worst the anchor alone.
RecordRun walk_run(MemorySource& source, std::uint64_t anchor);

// True when about a hundred evenly spaced elements of the run show at least ten distinct uids.
bool verify_run(MemorySource& source, std::uint64_t first, std::uint64_t last);

}  // namespace quorvane::reader
