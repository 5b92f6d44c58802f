#pragma once
// The body of one read: find the player array, visit every element in address order, keep the
// players (not the position-less, not a uid seen before), stream them out in batches of 1000 with
// progress every 512 elements, and give them all back sorted by record index.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bridge/emitter.hpp"
#include "reader/memory_source.hpp"
#include "reader/record.hpp"
#include "reader/scan.hpp"

namespace quorvane::reader {

inline constexpr std::size_t kBatchSize = 1000;
inline constexpr std::uint64_t kProgressEvery = 512;
// The game's current year is trusted only inside this range; anything else reads as kFallbackYear.
inline constexpr std::uint32_t kEarliestYear = 2024;
inline constexpr std::uint32_t kLatestYear = 2060;
inline constexpr std::uint32_t kFallbackYear = 2025;

// Emits "read-batch" each time kBatchSize players have gathered, and "reading" progress; the
// remainder (fewer than kBatchSize) is left in batch, which the caller passes in empty.
// Gives every accepted record sorted by index; empty, with nothing emitted, when no run is found.
// Never fails: unreadable or undecodable elements are skipped and still counted as examined.
std::vector<PlayerRecord> run_read_loop(MemorySource& source, const ScanHint& hint, bridge::EventEmitter& emitter,
                                        std::vector<PlayerRecord>& batch);

}  // namespace quorvane::reader
