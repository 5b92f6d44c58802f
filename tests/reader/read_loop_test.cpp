/*
 * Plants arrays of player elements in fake memory, runs run_read_loop over them and compares the
 * returned list with what a recording sink saw. Wrapper sources sit between the loop and the
 * memory and fail or shorten reads of exactly kReadWindow bytes, so the search for the array still
 * works while chosen elements are lost. Batches and the returned list must agree in content and
 * order, progress counts elements rather than accepted players, and the coverage result counts
 * elements whose window was not read whole.
 */
#include "reader/read_loop.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/player_array.hpp"

namespace quorvane::reader {
namespace {

using testing::ArrayPlan;
using testing::FakeMemory;
using testing::place_players;
using Events = std::vector<std::string>;

constexpr ScanHint kNoHint{};

// Each case once over memory that must be read (a process) and once over memory that is lent
// (a mapped image), which the loop decodes in place.
template <class Case, std::size_t N>
std::vector<std::pair<Case, bool>> cases_over_lending(const Case (&cases)[N]) {
  // Cases A and B come out as A read, B read, A lent, B lent. The pairs hold copies, so they do
  // not depend on the caller's array.
  std::vector<std::pair<Case, bool>> out;
  for (const bool lends : {false, true}) {
    for (const Case& c : cases) out.emplace_back(c, lends);
  }
  return out;
}

// Keeps order and repeats, so comparing two results also checks the sequence of players.
std::vector<std::uint32_t> uids_of(const std::vector<PlayerRecord>& players) {
  std::vector<std::uint32_t> uids;
  for (const auto& p : players) uids.push_back(p.uid);
  return uids;
}

// Element windows (reads of exactly that length) handed back whole, short or not at all as the
// test says; every other read passes.
class ShortWindows final : public MemorySource {
 public:
  using Give = std::function<std::optional<std::uint64_t>(std::uint64_t address)>;
  // The inner source is held by reference and must outlive this wrapper.
  ShortWindows(MemorySource& inner, Give give) : inner_(inner), give_(std::move(give)) {}
  std::optional<Bytes> read(std::uint64_t address, std::uint64_t length) override { return inner_.read(address, length); }
  std::vector<MemoryRegion> regions() override { return inner_.regions(); }
  std::optional<std::size_t> read_into(std::uint64_t address, std::span<std::uint8_t> out) override {
    // Length is the sole mark of an element window here. Reads of other lengths pass through,
    // which lets the loop find the array before the shortening takes effect.
    if (out.size() != fixtures::kReadWindow) return inner_.read_into(address, out);
    const auto given = give_(address);
    if (!given) return std::nullopt;
    // The callback's number must not exceed the window length, because first() requires a count
    // within the span. The inner source's own count is returned, so the loop sees a short transfer
    // and not an error.
    return inner_.read_into(address, out.first(*given));
  }

 private:
  MemorySource& inner_;
  Give give_;
};

// Keeps what the loop hands on, one word per call: "reading <done>/<total>", "batch <players>".
class RecordingSink final : public ReadSink {
 public:
  void progress(std::uint64_t done, std::uint64_t total) override {
    events.push_back("reading " + std::to_string(done) + "/" + std::to_string(total));
  }
  void batch(std::span<const PlayerRecord> players) override {
    // The event holds just the size; the uids are copied out separately because the span belongs
    // to the caller.
    events.push_back("batch " + std::to_string(players.size()));
    for (const auto& p : players) streamed.push_back(p.uid);
  }
  Events events;
  std::vector<std::uint32_t> streamed;  // uids in the order the batches carried them
};

// Progress is due after every 512 elements and once more at the end, even when the end is itself a
// multiple: 1024 elements report 1024/1024 twice. A full batch leaves as soon as the thousandth
// player is accepted, and the remainder follows the last progress. With exactly 1000 or 2000
// players there is no remainder, and no empty batch is sent.
TEST(ReadLoop, BatchesOfAThousandAndProgressEveryFiveHundredTwelve) {
  struct Case {
    std::uint64_t players;
    Events events;
  };
  const Case cases[] = {
      {1000, {"reading 512/1000", "batch 1000", "reading 1000/1000"}},
      {1024, {"reading 512/1024", "batch 1000", "reading 1024/1024", "reading 1024/1024", "batch 24"}},
      {1500, {"reading 512/1500", "batch 1000", "reading 1024/1500", "reading 1500/1500", "batch 500"}},
      {2000, {"reading 512/2000", "batch 1000", "reading 1024/2000", "reading 1536/2000", "batch 1000", "reading 2000/2000"}},
      {2500,
       {"reading 512/2500", "batch 1000", "reading 1024/2500", "reading 1536/2500", "batch 1000", "reading 2048/2500",
        "reading 2500/2500", "batch 500"}},
  };
  for (const auto& [c, lends] : cases_over_lending(cases)) {
    SCOPED_TRACE(::testing::Message() << c.players << (lends ? " lent" : " read"));
    FakeMemory memory;
    memory.set_lending(lends);
    place_players(memory, {.count = c.players});
    RecordingSink sink;
    const auto players = run_read_loop(memory, kNoHint, sink);

    EXPECT_EQ(sink.events, c.events);
    ASSERT_EQ(players.size(), c.players);
    // The comparison is strict, so this accepts equal neighbours and rejects a falling index.
    EXPECT_TRUE(std::is_sorted(players.begin(), players.end(), [](const auto& a, const auto& b) { return a.index < b.index; }));
    // Every record goes out twice: in the batches and in the list.
    EXPECT_EQ(sink.streamed, uids_of(players));
  }
}

TEST(ReadLoop, DropsPositionlessElementsAndRepeatedUidsButCountsThem) {
  for (const bool lends : {false, true}) {
    SCOPED_TRACE(lends ? "lent" : "read");
    FakeMemory memory;
    memory.set_lending(lends);
    // The three cases differ in cause: element 3 has no positions, 5 repeats the uid of 2, and 7
    // shares its uid with 9 but lacks positions. The loop must test positions before it remembers
    // a uid, or 7 would claim 777'777 and 9 would be lost as a repeat.
    const auto array = place_players(memory, {.count = 40, .edit = [](std::uint64_t k, fixtures::Element& e) {
                                                if (k == 3) e.positions.fill(0);
                                                if (k == 5) e.uid = testing::default_uid(2);  // seen at k = 2 already
                                                // First seen without positions, then with: the later one counts.
                                                if (k == 7) e.positions.fill(0);
                                                if (k == 7 || k == 9) e.uid = 777'777;
                                              }});
    RecordingSink sink;
    const auto players = run_read_loop(memory, kNoHint, sink);

    std::vector<std::uint32_t> expected;
    for (std::uint64_t k = 0; k < array.count; ++k) {
      if (k == 3 || k == 5 || k == 7) continue;
      expected.push_back(k == 9 ? 777'777 : testing::default_uid(k));
    }
    EXPECT_EQ(uids_of(players), expected);
    EXPECT_EQ(sink.streamed, expected);
    // Progress covers all 40 elements, while the batch holds the 37 left after 3, 5 and 7 are
    // dropped.
    EXPECT_EQ(sink.events, (Events{"reading 40/40", "batch 37"}));
  }
}

// The year word is believed from 2024 to 2060, both ends included. Outside that range, or when it
// cannot be read, 2025 takes its place: 2061 and 2023 both give someone born in 2000 the age 25,
// not 61 or 23.
TEST(ReadLoop, AgesAreTakenAgainstTheGamesYearWithinItsPlausibleRange) {
  struct Case {
    std::optional<std::uint32_t> word;  // nothing: the word cannot be read
    std::uint16_t age_of_born_2000;
  };
  for (const Case& c : {Case{2031, 31}, Case{2061, 25}, Case{2023, 25}, Case{2024, 24}, Case{2060, 60}, Case{std::nullopt, 25}}) {
    SCOPED_TRACE(c.word.value_or(0));
    FakeMemory memory;
    place_players(memory, {.count = 40, .year = c.word, .edit = [](std::uint64_t k, fixtures::Element& e) {
                             // Element 0 has no birth year and must get age 0, whatever the game's
                             // year is.
                             e.birth_year = k == 0 ? 0 : 2000;
                           }});
    RecordingSink sink;
    const auto players = run_read_loop(memory, kNoHint, sink);
    ASSERT_EQ(players.size(), 40u);
    EXPECT_EQ(players[0].age, 0);
    EXPECT_EQ(players[1].age, c.age_of_born_2000);
  }
}

TEST(ReadLoop, NamesAreShortenedAndAnUnreadableNameLeavesTheRecordNameless) {
  FakeMemory memory;
  const auto array = place_players(memory, {.count = 40, .edit = [](std::uint64_t k, fixtures::Element& e) {
                                              if (k == 1) e.name_pointer = 0;
                                              if (k == 2) e.name_pointer = 0x3'0000'0000;  // nothing mapped there
                                              if (k == 3) e.name_pointer = 0x4'0000'0000;
                                            }});
  const auto long_name = fixtures::name_block_utf8("  Ann Mary Lee ");
  // add_region hands back the region's bytes by reference, so this assignment fills the memory at
  // the address element 3 points to.
  memory.add_region(0x4'0000'0000, long_name.size()) = long_name;
  RecordingSink sink;
  const auto players = run_read_loop(memory, kNoHint, sink);
  ASSERT_EQ(players.size(), array.count);
  EXPECT_EQ(players[0].name, "Player 0");
  EXPECT_EQ(players[1].name, std::nullopt);
  EXPECT_EQ(players[2].name, std::nullopt);
  // Outer spaces are trimmed and the middle word is dropped on the way into the record.
  EXPECT_EQ(players[3].name, "Ann Lee");
  EXPECT_EQ(players[1].uid, testing::default_uid(1));
  // A missing name must not hold a player back or shift its place in the stream.
  EXPECT_EQ(sink.streamed[1], testing::default_uid(1));
}

TEST(ReadLoop, ElementsThatCannotBeReadAreSkippedAndStillCounted) {
  FakeMemory memory;
  const auto array = place_players(memory, {.count = 1100});
  // Every element window of the second half fails; the scan's small reads still work.
  const std::uint64_t second_half = array.anchor(550) - fixtures::kAnchorInElement;
  testing::FailingSource failing(memory, [&](std::uint64_t address, std::uint64_t length) {
    return length == fixtures::kReadWindow && address >= second_half;
  });
  RecordingSink sink;
  ReadCoverage coverage;
  const auto players = run_read_loop(failing, kNoHint, sink, &coverage);
  ASSERT_EQ(players.size(), 550u);
  EXPECT_EQ(players.back().uid, testing::default_uid(549));
  // The 550 survivors stay below the batch size, so they leave together at the end, yet progress
  // still runs over all 1100 elements.
  EXPECT_EQ(sink.events, (Events{"reading 512/1100", "reading 1024/1100", "reading 1100/1100", "batch 550"}));
  EXPECT_EQ(coverage, (ReadCoverage{.elements = 1100, .unread = 550}));
}

TEST(ReadLoop, CountsTheElementsItCouldNotReadWholeAndNothingElse) {
  struct Case {
    const char* name;
    std::uint64_t count;
    // How many bytes of an element window at this address the source hands back; nothing fails it.
    std::function<std::optional<std::uint64_t>(std::uint64_t window, const testing::PlacedArray&)> give;
    ReadCoverage expected;
  };
  // The callbacks below capture this helper by reference, so it has to stay in scope for as long
  // as the cases are used.
  const auto window = [](const testing::PlacedArray& array, std::uint64_t k) { return array.anchor(k) - fixtures::kAnchorInElement; };
  const Case cases[] = {
      {"everything read", 40, [](std::uint64_t, const testing::PlacedArray&) { return std::optional<std::uint64_t>(fixtures::kReadWindow); },
       {.elements = 40, .unread = 0}},
      {"two windows fail", 40,
       [&](std::uint64_t at, const testing::PlacedArray& array) -> std::optional<std::uint64_t> {
         if (at == window(array, 3) || at == window(array, 39)) return std::nullopt;
         return fixtures::kReadWindow;
       },
       {.elements = 40, .unread = 2}},
      {"one window comes back too short to decode", 40,
       [&](std::uint64_t at, const testing::PlacedArray& array) -> std::optional<std::uint64_t> {
         // The transfer succeeds but stops right before the anchor, leaving nothing to decode from
         // it. Such an element counts as unread just like a failed one.
         return at == window(array, 7) ? fixtures::kAnchorInElement : fixtures::kReadWindow;
       },
       {.elements = 40, .unread = 1}},
      // Dropped for want of positions or as a repeated uid, but read: not counted.
      {"no run", 9, [](std::uint64_t, const testing::PlacedArray&) { return std::optional<std::uint64_t>(fixtures::kReadWindow); },
       {.elements = 0, .unread = 0}},
  };
  for (const Case& c : cases) {
    FakeMemory memory;
    const auto array = place_players(memory, {.count = c.count, .edit = [](std::uint64_t k, fixtures::Element& e) {
                                                // Elements 5 and 6 are dropped in every case that
                                                // finds a run, one for its positions and one as a
                                                // repeat of 4. The expected unread numbers leave
                                                // them out because their windows were read.
                                                if (k == 5) e.positions = {};
                                                if (k == 6) e.uid = testing::default_uid(4);
                                              }});
    ShortWindows source(memory, [&](std::uint64_t at) { return c.give(at, array); });
    RecordingSink sink;
    // Starting from 99 shows that the loop overwrites the caller's numbers, also when it finds no
    // run and has to report zeros.
    ReadCoverage coverage{.elements = 99, .unread = 99};
    run_read_loop(source, kNoHint, sink, &coverage);
    EXPECT_EQ(coverage, c.expected) << c.name;
  }
}

TEST(ReadLoop, NoRunFoundEmitsNothing) {
  FakeMemory memory;
  place_players(memory, {.count = 9});  // too few to verify
  RecordingSink sink;
  // A filled-in hint does not lower the number of elements needed. Without a run, not even the
  // closing progress call is made.
  EXPECT_TRUE(run_read_loop(memory, ScanHint{1, 12350, 29179241}, sink).empty());
  EXPECT_TRUE(sink.events.empty());
}

}  // namespace
}  // namespace quorvane::reader
