#include "reader/read_loop.hpp"

#include <algorithm>
#include <array>
#include <unordered_set>
#include <utility>

#include "bridge/wire.hpp"

namespace quorvane::reader {
namespace {

std::uint32_t current_year(MemorySource& source, std::uint64_t first_anchor) {
  if (first_anchor < kCurrentYearBeforeFirstAnchor) return kFallbackYear;
  const auto year = read_u32(source, first_anchor - kCurrentYearBeforeFirstAnchor);
  return year && *year >= kEarliestYear && *year <= kLatestYear ? *year : kFallbackYear;
}

// The decoded element at anchor, or nothing when its window cannot be read or is too short.
std::optional<PlayerRecord> read_element(MemorySource& source, std::uint64_t anchor) {
  if (anchor < kAnchorInElement) return std::nullopt;
  std::array<std::uint8_t, kWindowLength> window;
  const auto got = source.read_into(anchor - kAnchorInElement, window);
  if (!got) return std::nullopt;
  return decode_record(std::span<const std::uint8_t>(window.data(), std::min(*got, window.size())), kAnchorInElement);
}

bool has_position(const PlayerRecord& record) {
  return std::any_of(record.positions.begin(), record.positions.end(), [](std::uint8_t p) { return p != 0; });
}

}  // namespace

std::vector<PlayerRecord> run_read_loop(MemorySource& source, const ScanHint& hint, bridge::EventEmitter& emitter,
                                        std::vector<PlayerRecord>& batch) {
  const auto run = find_record_run(source, hint);
  if (!run) return {};

  std::vector<PlayerRecord> players;
  players.reserve(run->count);
  std::unordered_set<std::uint32_t> seen;
  seen.reserve(run->count);
  const std::uint32_t year = current_year(source, run->first);

  const auto emit_progress = [&](std::uint64_t done) {
    emitter.emit(bridge::kReadProgressEvent, bridge::to_json(bridge::ReadProgress{bridge::kPhaseReading, done, run->count}));
  };

  // The records of the batch being gathered are the tail of players from batch_start on: a full
  // batch is sent straight from there, and only the remainder is copied into the caller's buffer.
  // What the caller and the front end see is the same as gathering copies in the buffer, without a
  // second copy of every record.
  std::size_t batch_start = 0;
  std::uint64_t processed = 0;
  for (std::uint64_t anchor = run->first; anchor >= run->first && anchor <= run->last; anchor += kElementStride) {
    if (auto record = read_element(source, anchor); record && has_position(*record) && seen.insert(record->uid).second) {
      if (auto text = read_player_name(source, record->name_pointer)) record->name = shorten_name(*text);
      record->age = player_age(record->birth_year, year);
      players.push_back(std::move(*record));
      if (players.size() - batch_start == kBatchSize) {
        emitter.emit(bridge::kReadBatchEvent, bridge::to_json(bridge::ReadBatch{std::span(players).subspan(batch_start)}));
        batch_start = players.size();
      }
    }
    ++processed;
    if (processed % kProgressEvery == 0) emit_progress(processed);
  }
  emit_progress(processed);
  batch.insert(batch.end(), players.begin() + static_cast<std::ptrdiff_t>(batch_start), players.end());

  // Indices rise along a walked run, so this is normally already in order; equal indices keep
  // their address order.
  std::stable_sort(players.begin(), players.end(), [](const PlayerRecord& a, const PlayerRecord& b) { return a.index < b.index; });
  return players;
}

}  // namespace quorvane::reader
