#pragma once
// How a read is saved, decided without the database: which save line it joins (see store.hpp) and,
// in that line, which stored versions end, which players are stored again and which only moved.
// The store feeds it the read's encoded records and each candidate line's current versions, and
// writes what the plan says.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "history/codec.hpp"
#include "reader/record.hpp"

namespace quorvane::history {

// The game year the read loop used: the most common birth year plus age among players with an age
// (0 when no player has one).
std::uint32_t year_of(std::span<const reader::PlayerRecord> players);

// Whether a line whose newest read is of line_year may take a read of year: game time only moves
// forward inside one save (0, an unknown year, never rules a line out).
bool may_follow(std::uint32_t line_year, std::uint32_t year);

// One player of the read, encoded: his bytes live in the buffer the store keeps for the read.
struct EncodedPlayer {
  std::uint32_t uid = 0;
  std::uint32_t index = 0;
  std::span<const std::uint8_t> data;
};

// Sorts by uid; the read loop never repeats a uid, but should a caller, the first record stands.
void order_by_uid(std::vector<EncodedPlayer>& players);

struct SavePlan {
  std::int64_t save_key = 0;  // 0: a new line, keyed by the read that starts it
  std::size_t matches = 0;    // players of the read the line's newest read also holds
  std::vector<std::pair<std::uint32_t, std::int64_t>> close;  // uid, first read of the version
  std::vector<std::size_t> store;                            // into the read's players
  std::vector<IndexMove> moved;                              // unchanged but for the index
};

// The plan for saving a read into one line, built from the line's current versions given one at a
// time in uid order, merged with the read's players (ordered by order_by_uid).
class LinePlanner {
 public:
  LinePlanner(std::int64_t save_key, std::span<const EncodedPlayer> players);
  void version(std::uint32_t uid, std::int64_t from, std::span<const std::uint8_t> data);
  SavePlan finish() &&;

 private:
  std::span<const EncodedPlayer> players_;
  std::size_t next_ = 0;
  SavePlan plan_;
};

// Of the candidate lines' plans, most recently used first: the one that matches the most players,
// provided it matches at least half of the read's; otherwise a new line that stores every player.
SavePlan choose_plan(std::vector<SavePlan> candidates, std::size_t player_count);

}  // namespace quorvane::history
