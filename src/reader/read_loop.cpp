#include "reader/read_loop.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "reader/memory_hints.hpp"

namespace quorvane::reader {
namespace {

std::uint32_t current_year(MemorySource& source, std::uint64_t first_anchor) {
  if (first_anchor < kCurrentYearBeforeFirstAnchor) return kFallbackYear;
  const auto year = read_u32(source, first_anchor - kCurrentYearBeforeFirstAnchor);
  return year && *year >= kEarliestYear && *year <= kLatestYear ? *year : kFallbackYear;
}

// The element windows of one run. A source that lends the whole run at once (a mapped image) has
// its windows decoded where they lie, with the windows a few elements ahead fetched into the cache
// meanwhile, since elements are too far apart for the processor to guess; from any other source
// each window is one read into a local buffer.
class ElementWindows {
 public:
  ElementWindows(MemorySource& source, const RecordRun& run) : source_(source) {
    if (run.first >= kAnchorInElement && run.last >= run.first) {
      start_ = run.first - kAnchorInElement;
      lent_ = source.view(start_, run.last - run.first + kWindowLength).value_or(std::span<const std::uint8_t>{});
    }
  }

  // The decoded element at anchor, or nothing when its window cannot be read or is too short.
  std::optional<PlayerRecord> decode(std::uint64_t anchor) {
    if (anchor < kAnchorInElement) return std::nullopt;
    const std::uint64_t at = anchor - kAnchorInElement;
    if (!lent_.empty() && at >= start_ && at - start_ + kWindowLength <= lent_.size()) {
      const std::uint64_t offset = at - start_;
      const std::uint64_t ahead = offset + kElementsAhead * kElementStride;
      if (ahead + kWindowLength <= lent_.size()) {
        for (std::size_t line = 0; line < kWindowLength; line += 64) __builtin_prefetch(lent_.data() + ahead + line);
      }
      return decode_record(lent_.subspan(offset, kWindowLength), kAnchorInElement);
    }
    std::array<std::uint8_t, kWindowLength> window;
    const auto got = source_.read_into(at, window);
    if (!got) return std::nullopt;
    return decode_record(std::span<const std::uint8_t>(window.data(), std::min(*got, window.size())), kAnchorInElement);
  }

 private:
  static constexpr std::uint64_t kElementsAhead = 4;
  MemorySource& source_;
  std::uint64_t start_ = 0;
  std::span<const std::uint8_t> lent_;
};

// The uids accepted so far, sized once for the whole run: open addressing in a power-of-two table
// kept at most half full. A node-based set costs an allocation and a cache miss per player, which
// at tens of thousands of players was a large part of the loop.
class UidSet {
 public:
  explicit UidSet(std::uint64_t capacity) {
    std::size_t size = 16;
    while (size < 2 * capacity) size <<= 1;
    slots_.assign(size, kEmpty);
  }

  // True when the uid was not in the set yet.
  bool insert(std::uint32_t uid) {
    if (uid == kEmpty) return !std::exchange(has_empty_, true);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = static_cast<std::size_t>((uid * 0x9E37'79B9'7F4A'7C15ull) >> 32) & mask;; i = (i + 1) & mask) {
      if (slots_[i] == uid) return false;
      if (slots_[i] == kEmpty) {
        slots_[i] = uid;
        return true;
      }
    }
  }

 private:
  static constexpr std::uint32_t kEmpty = 0;
  std::vector<std::uint32_t> slots_;
  bool has_empty_ = false;
};

bool has_position(const PlayerRecord& record) {
  return std::any_of(record.positions.begin(), record.positions.end(), [](std::uint8_t p) { return p != 0; });
}

}  // namespace

std::vector<PlayerRecord> run_read_loop(MemorySource& source, const ScanHint& hint, ReadSink& sink,
                                        ReadCoverage* coverage) {
  ReadCoverage unused;
  ReadCoverage& covered = coverage ? *coverage : unused;
  covered = {};
  const auto run = find_record_run(source, hint);
  if (!run) return {};

  // Every element of the run is visited once, so this many is an upper bound for both.
  const std::uint64_t elements = (run->last - run->first) / kElementStride + 1;
  std::vector<PlayerRecord> players;
  players.reserve(elements);
  prefer_large_pages(players.data(), players.capacity() * sizeof(PlayerRecord));
  UidSet seen(elements);
  covered.elements = run->count;
  const std::uint32_t year = current_year(source, run->first);

  // A batch is the tail of players from batch_start on, handed to the sink where it lies: no
  // record is copied on its way out.
  std::size_t batch_start = 0;
  const auto send_batch = [&] {
    sink.batch(std::span<const PlayerRecord>(players).subspan(batch_start));
    batch_start = players.size();
  };
  std::uint64_t processed = 0;
  ElementWindows windows(source, *run);
  for (std::uint64_t anchor = run->first; anchor >= run->first && anchor <= run->last; anchor += kElementStride) {
    // A window decodes unless it could not be read whole.
    if (auto record = windows.decode(anchor); !record) {
      ++covered.unread;
    } else if (has_position(*record) && seen.insert(record->uid)) {
      if (auto text = read_player_name(source, record->name_pointer)) record->name = shorten_name(*text);
      record->age = player_age(record->birth_year, year);
      players.push_back(std::move(*record));
      if (players.size() - batch_start == kBatchSize) send_batch();
    }
    ++processed;
    if (processed % kProgressEvery == 0) {
      sink.progress(processed, run->count);
      // What is read after a report is read after it: blocks a source kept from before do not
      // outlive a game that exited meanwhile.
      source.drop_kept();
    }
  }
  sink.progress(processed, run->count);
  if (players.size() > batch_start) send_batch();

  // Indices rise along a walked run, so this is normally already in order; equal indices keep
  // their address order.
  const auto by_index = [](const PlayerRecord& a, const PlayerRecord& b) { return a.index < b.index; };
  if (!std::is_sorted(players.begin(), players.end(), by_index)) std::stable_sort(players.begin(), players.end(), by_index);
  return players;
}

}  // namespace quorvane::reader
