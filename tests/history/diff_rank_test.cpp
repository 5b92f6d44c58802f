// The diff ranker on records held in memory: no database is opened.
#include "history/diff_rank.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "players.hpp"

namespace quorvane::history {
namespace {

// compare returns nothing when no development took place. At first only the index and name differ,
// so nothing comes back; the same pair then differs in CA and two attributes and must be reported.
TEST(DiffRank, APlayerChangedOnlyWhenHisDevelopmentDid) {
  const auto then = testing::make_read(1, 3).front();
  auto now = then;
  now.index += 5;
  now.name = "Another Name";
  EXPECT_FALSE(compare(then, now)) << "index and name are not development";

  now.ca = static_cast<std::uint16_t>(then.ca + 4);
  const auto first = *then.attrs.begin();
  const auto secret = *then.hidden.begin();
  // value % 20 + 1 stays within 1 to 20 and differs from the value it starts from: 7 becomes 8 and
  // 20 becomes 1. Each new map holds a single name, yet just two changes are expected, so a name
  // missing on one side is not a change.
  now.attrs = reader::ByteMap({{first.name, static_cast<std::uint8_t>(first.value % 20 + 1)}});
  now.hidden = reader::ByteMap({{secret.name, static_cast<std::uint8_t>(secret.value % 20 + 1)}});
  const auto changed = compare(then, now);
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->uid, then.uid);
  EXPECT_EQ(changed->name, now.name);
  EXPECT_EQ(changed->ca.before, then.ca);
  EXPECT_EQ(changed->ca.after, now.ca);
  ASSERT_EQ(changed->attributes.size(), 2u) << "visible first, then hidden";
  EXPECT_EQ(changed->attributes[0].name, first.name);
  EXPECT_EQ(changed->attributes[0].change.before, first.value);
  EXPECT_EQ(changed->attributes[1].name, secret.name);
}

// Sets just the uid and CA, which are what the ranking goes by.
ChangedPlayer moved(std::uint32_t uid, std::int64_t before, std::int64_t after) {
  return {uid, std::nullopt, {before, after}, {}, {}, {}};
}

PlayerSummary summary(std::uint32_t uid, std::int64_t ca) { return {uid, std::nullopt, ca, 0, 0}; }

std::vector<std::uint32_t> uids(const auto& list) {
  std::vector<std::uint32_t> out;
  for (const auto& p : list) out.push_back(p.uid);
  return out;
}

TEST(DiffRank, ChangesGoByCaRiseThenUidAndTheOthersByCa) {
  Diff diff;
  diff.changed = {moved(4, 100, 101), moved(2, 100, 110), moved(3, 100, 90), moved(1, 100, 101)};
  diff.appeared = {summary(8, 60), summary(6, 90), summary(5, 60)};
  diff.left = {summary(9, 10), summary(7, 20)};
  // A top of 0 cuts nothing. The CA moves are +1, +10, -10 and +1, so 2 leads, 1 precedes 4 by
  // uid, and the faller 3 comes last.
  rank(diff, 0);
  EXPECT_EQ(uids(diff.changed), (std::vector<std::uint32_t>{2, 1, 4, 3}));
  EXPECT_EQ(uids(diff.appeared), (std::vector<std::uint32_t>{6, 5, 8}));
  EXPECT_EQ(uids(diff.left), (std::vector<std::uint32_t>{7, 9}));
  EXPECT_EQ(diff.changed_total, 4u);
  EXPECT_EQ(diff.appeared_total, 3u);
  EXPECT_EQ(diff.left_total, 2u);
}

TEST(DiffRank, ATopKeepsTheLargestMovesEitherWayAndCountsWhatItCut) {
  Diff diff;
  diff.changed = {moved(1, 100, 102), moved(2, 100, 90), moved(3, 100, 105), moved(4, 100, 99)};
  diff.appeared = {summary(5, 50), summary(6, 70), summary(7, 60)};
  diff.left = {summary(8, 1)};
  // The cut goes by the size of the move, the order by its sign: of +2, -10, +5 and -1 the two
  // largest are -10 and +5, listed as 3 then 2. The totals count the lists as they were before the
  // cut.
  rank(diff, 2);
  EXPECT_EQ(uids(diff.changed), (std::vector<std::uint32_t>{3, 2})) << "the faller of 10 stays, the riser of 2 goes";
  EXPECT_EQ(uids(diff.appeared), (std::vector<std::uint32_t>{6, 7}));
  EXPECT_EQ(uids(diff.left), (std::vector<std::uint32_t>{8}));
  EXPECT_EQ(diff.changed_total, 4u);
  EXPECT_EQ(diff.appeared_total, 3u);
  EXPECT_EQ(diff.left_total, 1u);
}

}  // namespace
}  // namespace quorvane::history
