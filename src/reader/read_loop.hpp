#pragma once
// The body of one read: find the player array, visit every element in address order, keep the
// players (not the position-less, not a uid seen before), hand them on in batches of 1000 with
// progress every 512 elements, and give them all back sorted by record index.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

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

// Where a read's findings go while it runs. What a sink does with them (events for a page, lines
// on a terminal, nothing) is no concern of the reader.
class ReadSink {
 public:
  virtual ~ReadSink() = default;
  // done of total elements of the run have been examined.
  virtual void progress(std::uint64_t done, std::uint64_t total) = 0;
  // The next players in the order they were accepted: kBatchSize of them, except the last batch of
  // a read, which holds the rest (1 to kBatchSize). The span is valid only during the call.
  virtual void batch(std::span<const PlayerRecord> players) = 0;
};

// How much of the run a read saw. An element whose bytes could not be read whole is skipped like
// any other, yet a list that lacks it may lack a player: the caller says so.
struct ReadCoverage {
  std::uint64_t elements = 0;  // in the run; 0 when none was found
  std::uint64_t unread = 0;    // of those, the ones whose bytes could not be read
  friend bool operator==(const ReadCoverage&, const ReadCoverage&) = default;
};

// Tells the sink of every full batch as it gathers and of progress every kProgressEvery elements,
// then the final progress and the remainder batch.
// Gives every accepted record sorted by index; empty, with nothing sent to the sink, when no run
// is found. Never fails: unreadable or undecodable elements are skipped and still counted as
// examined. coverage, when given, receives how many elements could not be read.
std::vector<PlayerRecord> run_read_loop(MemorySource& source, const ScanHint& hint, ReadSink& sink,
                                        ReadCoverage* coverage = nullptr);

}  // namespace quorvane::reader
