// The save planner on records held in memory: no database is opened.
#include "history/save_plan.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "history/codec.hpp"
#include "players.hpp"

namespace quorvane::history {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The same arguments go in for both sides of the comparison, so two encodings differ only where
// the records do.
Bytes encoded(const reader::PlayerRecord& p) {
  Bytes out;
  encode_record(p, {1, 2}, 2026, out);
  return out;
}

TEST(SavePlan, OneLineClosesWhatLeftOrChangedStoresWhatIsNewOrChangedAndKeepsMovedIndexes) {
  // The line's current versions: uids 1000 to 1003.
  const auto then = testing::make_read(4, 7);
  // The read: 1000 has left, 1001 is as he was, 1002 developed, 1003 only moved, 1004 is new.
  auto now = std::vector<reader::PlayerRecord>(then.begin() + 1, then.end());
  now[1].ca = static_cast<std::uint16_t>(now[1].ca + 3);
  now[2].index += 100;
  now.push_back(testing::make_read(1, 9, 1004).front());

  std::vector<Bytes> now_bytes;
  for (const auto& p : now) now_bytes.push_back(encoded(p));
  std::vector<EncodedPlayer> players;
  for (std::size_t i = 0; i < now.size(); ++i) players.push_back({now[i].uid, now[i].index, now_bytes[i]});
  order_by_uid(players);

  LinePlanner planner(42, players);
  // The read in which each version began. Uid 1002's began in read 2, and the expected close pair
  // below must carry that number.
  const std::int64_t from[] = {1, 1, 2, 1};
  for (std::size_t i = 0; i < then.size(); ++i) planner.version(then[i].uid, from[i], encoded(then[i]));
  const SavePlan plan = std::move(planner).finish();

  EXPECT_EQ(plan.save_key, 42);
  // Shared uids count whether or not the player changed: 1001, 1002 and 1003.
  EXPECT_EQ(plan.matches, 3u);
  EXPECT_EQ(plan.close, (std::vector<std::pair<std::uint32_t, std::int64_t>>{{1000, 1}, {1002, 2}}));
  ASSERT_EQ(plan.store.size(), 2u);
  // store holds positions in the ordered player list, not uids.
  EXPECT_EQ(players[plan.store[0]].uid, 1002u);
  EXPECT_EQ(players[plan.store[1]].uid, 1004u);
  // 1003 has the same bytes under another index, so his version stays open and only the new index
  // is noted.
  ASSERT_EQ(plan.moved.size(), 1u);
  EXPECT_EQ(plan.moved[0].uid, 1003u);
  EXPECT_EQ(plan.moved[0].index, now[2].index);
}

TEST(SavePlan, TheLineSharingTheMostPlayersWinsWhenItHoldsAtLeastHalfOfThem) {
  const auto plan = [](std::int64_t key, std::size_t matches) {
    SavePlan p;
    p.save_key = key;
    p.matches = matches;
    p.store = {0};
    return p;
  };
  // Keys 7 and 3 both have 8 matches, and the one earlier in the list wins, so callers must list
  // the latest used line first.
  EXPECT_EQ(choose_plan({plan(9, 5), plan(7, 8), plan(3, 8)}, 10).save_key, 7) << "a tie goes to the line used last";
  EXPECT_EQ(choose_plan({plan(9, 5)}, 10).save_key, 9) << "exactly half is enough";

  // Key 0 marks a new line, which stores all ten players and has nothing to close.
  const SavePlan fresh = choose_plan({plan(9, 4)}, 10);
  EXPECT_EQ(fresh.save_key, 0) << "less than half starts a new line";
  EXPECT_EQ(fresh.store, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_TRUE(fresh.close.empty());
  EXPECT_EQ(choose_plan({}, 2).store.size(), 2u);
}

// The two entries for uid 5 carry indexes 0 and 2; the one given first must survive the sorting.
TEST(SavePlan, PlayersAreOrderedByUidAndTheFirstOfARepeatedUidStands) {
  const Bytes a{1}, b{2}, c{3};
  std::vector<EncodedPlayer> players{{5, 0, a}, {3, 1, b}, {5, 2, c}};
  order_by_uid(players);
  ASSERT_EQ(players.size(), 2u);
  EXPECT_EQ(players[0].uid, 3u);
  EXPECT_EQ(players[1].uid, 5u);
  EXPECT_EQ(players[1].index, 0u);
}

TEST(SavePlan, TheYearIsTheMostCommonBirthYearPlusAgeAndTimeOnlyMovesForward) {
  auto players = testing::make_read(3, 1);
  for (auto& p : players) p.birth_year = 2000, p.age = 26;
  players[0].age = 25;
  // Birth year plus age gives 2025, 2026 and 2026, so the one odd age is outvoted.
  EXPECT_EQ(year_of(players), 2026u);
  // With no ages to go by, the result is 0, the mark of an unknown year.
  for (auto& p : players) p.age = 0;
  EXPECT_EQ(year_of(players), 0u);

  // The year may stay or rise but not fall; an unknown year on either side rules nothing out.
  EXPECT_TRUE(may_follow(2026, 2027));
  EXPECT_TRUE(may_follow(2026, 2026));
  EXPECT_FALSE(may_follow(2027, 2026));
  EXPECT_TRUE(may_follow(0, 2026));
  EXPECT_TRUE(may_follow(2027, 0));
}

}  // namespace
}  // namespace quorvane::history
