#include "reader/scan.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <random>

#include "fixtures/element_builder.hpp"
#include "reader/scan_kernels.hpp"
#include "support/memory_fixture.hpp"

namespace quorvane::reader {
namespace {

using testing::FakeMemory;
using fixtures::put_u32;

constexpr std::uint64_t kStride = 968;
constexpr std::uint64_t kAnchorAt = 320;  // the anchor's place inside its element
constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr ScanHint kHint{1, 12350, 29179241};

std::uint32_t distinct_uid(std::uint64_t k) { return 500'000 + static_cast<std::uint32_t>(k) * 7; }

// Writes the anchors of count back-to-back elements, the first element starting at offset:
// record index first_index + k and uid_of(k) twice. Gives the address of the first anchor.
struct Array {
  std::uint64_t first_anchor;
  std::uint64_t count;
  std::uint64_t last_anchor() const { return first_anchor + (count - 1) * kStride; }
  RecordRun run() const { return {first_anchor, last_anchor(), count}; }
};
Array write_array(std::vector<std::uint8_t>& region, std::uint64_t base, std::uint64_t offset, std::uint32_t first_index,
                  std::uint64_t count, const std::function<std::uint32_t(std::uint64_t)>& uid_of = distinct_uid) {
  for (std::uint64_t k = 0; k < count; ++k) {
    const std::uint64_t at = offset + k * kStride + kAnchorAt;
    put_u32(region, at, first_index + static_cast<std::uint32_t>(k));
    put_u32(region, at + 4, uid_of(k));
    put_u32(region, at + 8, uid_of(k));
  }
  return {base + offset + kAnchorAt, count};
}

std::function<std::uint32_t(std::uint64_t)> with_hinted_player(std::uint64_t hinted_k) {
  return [hinted_k](std::uint64_t k) { return k == hinted_k ? kHint.uid : distinct_uid(k); };
}

constexpr std::uint64_t kBase = 0x1000'0000;

// Every search runs twice: over memory it must read (a process) and over memory it may borrow
// (a mapped image).
class Search : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(ReadOrLent, Search, ::testing::Bool(),
                         [](const auto& param_info) { return param_info.param ? std::string("lent") : std::string("read"); });

TEST_P(Search, HintedArrayIsTakenWithoutTheFullSearch) {
  FakeMemory memory;
  memory.set_lending(GetParam());
  auto& region = memory.add_region(kBase, 12 * kMiB);
  // Indices 10351…15350; the element of index 12350 is the hinted player.
  const Array hinted = write_array(region, kBase, 4096, 10351, 5000, with_hinted_player(12350 - 10351));
  // A longer array further up would win a full search.
  write_array(region, kBase, 6 * kMiB, 1, 6000);
  EXPECT_EQ(find_record_run(memory, kHint), hinted.run());
}

TEST_P(Search, FullSearchFindsTheArrayWithoutTheHintedPlayer) {
  FakeMemory memory;
  memory.set_lending(GetParam());
  auto& region = memory.add_region(kBase, 6 * kMiB);
  const Array array = write_array(region, kBase, 4096, 10351, 5000);
  EXPECT_EQ(find_record_run(memory, kHint), array.run());
  EXPECT_EQ(find_record_run(memory, ScanHint{}), array.run());
}

TEST_P(Search, LongestArrayWinsAndTheLowerOneOnATie) {
  struct Case {
    const char* name;
    std::uint64_t lower_count;
    std::uint64_t upper_count;
    bool lower_wins;
  };
  for (const Case& c : {Case{"longer one first", 4000, 3000, true}, Case{"longer one second", 3000, 4000, false},
                        Case{"equal length", 3000, 3000, true}}) {
    SCOPED_TRACE(c.name);
    FakeMemory memory;
    memory.set_lending(GetParam());
    auto& lower_region = memory.add_region(kBase, 4 * kMiB);
    auto& lower_bytes = lower_region;
    const Array lower = write_array(lower_bytes, kBase, 0, 100, c.lower_count);
    auto& upper_region = memory.add_region(kBase + 16 * kMiB, 4 * kMiB);
    const Array upper = write_array(upper_region, kBase + 16 * kMiB, 968 * 3, 20000, c.upper_count);
    EXPECT_EQ(find_record_run(memory, kHint), c.lower_wins ? lower.run() : upper.run());
  }
}

TEST_P(Search, ShortHintedRunCompetesWithTheFullSearch) {
  FakeMemory memory;
  memory.set_lending(GetParam());
  auto& region = memory.add_region(kBase, 4 * kMiB);
  const Array hinted = write_array(region, kBase, 0, 12000, 500, with_hinted_player(350));
  EXPECT_EQ(find_record_run(memory, kHint), hinted.run()) << "alone, the short hinted run is verified and taken";

  const Array longer = write_array(region, kBase, 1 * kMiB, 30000, 2000);
  EXPECT_EQ(find_record_run(memory, kHint), longer.run());
}

TEST_P(Search, ChosenRunThatFailsVerificationGivesNothing) {
  FakeMemory memory;
  memory.set_lending(GetParam());
  auto& region = memory.add_region(kBase, 1 * kMiB);
  write_array(region, kBase, 0, 1, 40, [](std::uint64_t) { return 77u; });
  EXPECT_EQ(full_scan(memory), std::nullopt);
  EXPECT_EQ(find_record_run(memory, kHint), std::nullopt);
}

TEST_P(Search, RunWithOneRepeatedUidIsPassedOverAndTheSearchGoesOn) {
  FakeMemory memory;
  memory.set_lending(GetParam());
  auto& region = memory.add_region(kBase, 2 * kMiB);
  const Array decoy = write_array(region, kBase, 0, 1, 40, [](std::uint64_t) { return 77u; });
  EXPECT_FALSE(verify_run(memory, decoy.first_anchor, decoy.last_anchor()));
  const Array array = write_array(region, kBase, 64 * 1024, 50, 35);
  EXPECT_EQ(full_scan(memory), array.run());
}

TEST_P(Search, NeedsThirtyOneWellFormedElementsAfterTheCandidate) {
  FakeMemory memory;
  memory.set_lending(GetParam());
  auto& region = memory.add_region(kBase, 1 * kMiB);
  const Array array = write_array(region, kBase, 0, 12340, 31, with_hinted_player(10));
  EXPECT_EQ(full_scan(memory), std::nullopt);
  EXPECT_EQ(find_record_run(memory, kHint), array.run()) << "the hinted search takes any length";

  const Array longer = write_array(region, kBase, 0, 12340, 32, with_hinted_player(10));
  EXPECT_EQ(full_scan(memory), longer.run());
}

TEST_P(Search, UnreadableRegionsAndGapsYieldNothingAndNoError) {
  FakeMemory memory;
  memory.set_lending(GetParam());
  memory.add_unreadable(kBase, 4 * kMiB);
  EXPECT_EQ(full_scan(memory), std::nullopt);
  EXPECT_EQ(find_record_run(memory, kHint), std::nullopt);

  // An array in a later readable region is still found after the unreadable one.
  auto& region = memory.add_region(kBase + 8 * kMiB, 1 * kMiB);
  const Array array = write_array(region, kBase + 8 * kMiB, 0, 1, 100);
  EXPECT_EQ(find_record_run(memory, kHint), array.run());
}

TEST_P(Search, ArrayEndingAtAnUnreadableStretchStopsThere) {
  FakeMemory memory;
  memory.set_lending(GetParam());
  auto& region = memory.add_region(kBase, 64 * kStride);
  memory.add_unreadable(kBase + 64 * kStride, 1 * kMiB);
  write_array(region, kBase, 0, 1, 64);
  EXPECT_EQ(full_scan(memory), (RecordRun{kBase + kAnchorAt, kBase + 63 * kStride + kAnchorAt, 64}));
}

TEST_P(Search, FindsAnAnchorAcrossEveryChunkBorder) {
  // The hinted element starts so that its anchor straddles the 4 MiB border of the first chunk
  // (begins in the last 12 bytes) at any byte offset, aligned or not.
  for (const std::uint64_t anchor_offset : {4 * kMiB - 11, 4 * kMiB - 8, 4 * kMiB - 6, 4 * kMiB - 1}) {
    SCOPED_TRACE(anchor_offset);
    FakeMemory memory;
    memory.set_lending(GetParam());
    auto& region = memory.add_region(kBase, 5 * kMiB);
    const std::uint64_t element = anchor_offset - kAnchorAt - 20 * kStride;
    const Array array = write_array(region, kBase, element, 12330, 40, with_hinted_player(20));
    ASSERT_EQ(array.first_anchor + 20 * kStride, kBase + anchor_offset);
    EXPECT_EQ(hint_scan(memory, kHint), array.run());
  }
}

TEST_P(Search, TakesTheFirstMatchThatStillHasTheAnchorShape) {
  FakeMemory memory;
  memory.set_lending(GetParam());
  auto& region = memory.add_region(kBase, 1 * kMiB);
  // The signature alone, with nothing around it, is a run of one.
  const Array lone = write_array(region, kBase, 0, 12350, 1, [](std::uint64_t) { return kHint.uid; });
  const Array array = write_array(region, kBase, 64 * kStride, 12340, 40, with_hinted_player(10));
  EXPECT_EQ(hint_scan(memory, kHint), lone.run());

  // A hint that cannot be an anchor matches nothing.
  write_array(region, kBase, 0, 0, 1, [](std::uint64_t) { return 0u; });
  EXPECT_EQ(hint_scan(memory, ScanHint{1, 0, 0}), std::nullopt);
  EXPECT_EQ(hint_scan(memory, kHint), array.run());
  EXPECT_EQ(hint_scan(memory, ScanHint{0, 12350, 29179241}), array.run()) << "hint_scan itself ignores enabled";
  EXPECT_EQ(find_record_run(memory, ScanHint{0, 12350, 29179241}), array.run());
}

// Memory as a game's heap looks page by page: zero pages, small counters (which now and then line
// up as index, uid, uid and make false candidates), pointers, random bytes.
void fill_game_like(std::vector<std::uint8_t>& region, std::uint32_t seed) {
  std::mt19937_64 random(seed);
  for (std::size_t page = 0; page + 4096 <= region.size(); page += 4096) {
    const auto kind = random() % 20;
    for (std::size_t i = page; i < page + 4096; i += 8) {
      std::uint64_t word = 0;
      if (kind >= 7 && kind < 12) word = (random() % 1000) | (random() % 1000) << 32;
      if (kind >= 12 && kind < 17) word = 0x7F00'0000'0000 | (random() & 0xFF'FFFF'FFF8);
      if (kind >= 17) word = random();
      for (int b = 0; b < 8; ++b) region[i + b] = static_cast<std::uint8_t>(word >> (8 * b));
    }
  }
}

// The search reads each chunk once and looks for the hint and for candidates together; over game-
// like memory it must give what the hinted search followed by the full search gives, with arrays
// and hint signatures lying across chunk borders. The hint's first match is the one a plain
// byte-by-byte look through the whole region finds.
TEST_P(Search, OnePassOverGameLikeMemoryMatchesTheSeparateSearches) {
  struct Case {
    const char* what;
    std::uint64_t hint_offset;  // where the hinted anchor lies, or 0 for none
    std::uint64_t hinted_count;
    std::uint64_t other_offset;  // where a second, hint-free array's first anchor lies, or 0
    std::uint64_t other_count;
  };
  const std::vector<Case> cases{
      {"long hinted array, signature across the first border", 4 * kMiB - 5, 1500, 0, 0},
      {"long hinted array, signature ending on the second border", 8 * kMiB - 12, 1200, 0, 0},
      {"no hint, array across the first border", 0, 0, 4 * kMiB - 300 * kStride - 644, 2000},
      {"short hinted run and a longer array across the second border", 2 * kMiB + 6, 500, 8 * kMiB - 700 * kStride,
       1400},
      {"short hinted run across a border, no other array", 8 * kMiB - 7, 600, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeMemory memory;
    memory.set_lending(GetParam());
    auto& region = memory.add_region(kBase, 11 * kMiB);
    fill_game_like(region, 14);
    std::optional<RecordRun> hinted, other;
    if (c.hint_offset != 0) {
      // The hinted player is the element in the middle of its array; keep the anchor 4-aligned
      // relative to the region so the full search sees the array too.
      const std::uint64_t middle = c.hinted_count / 2;
      const std::uint64_t first = c.hint_offset - middle * kStride;
      hinted = write_array(region, kBase, first - kAnchorAt, 12350 - static_cast<std::uint32_t>(middle), c.hinted_count,
                           with_hinted_player(middle))
                   .run();
    }
    if (c.other_offset != 0) {
      other = write_array(region, kBase, c.other_offset - kAnchorAt, 30000, c.other_count,
                          [](std::uint64_t k) { return 900'000 + static_cast<std::uint32_t>(k); })
                  .run();
    }
    // The plain look through the whole region, with no chunks.
    const kernels::Signature signature{0x3E, 0x30, 0x00, 0x00, 0x69, 0x3D, 0xBD, 0x01, 0x69, 0x3D, 0xBD, 0x01};
    const std::size_t first_match = kernels::find_signature_plain(region, 0, signature);
    const auto from_hint = hint_scan(memory, kHint);
    ASSERT_EQ(from_hint.has_value(), c.hint_offset != 0);
    if (from_hint) {
      EXPECT_EQ(first_match, c.hint_offset);
      EXPECT_EQ(from_hint, hinted);
    }
    // The full search looks only at 4-aligned anchors.
    const auto aligned_hinted = c.hint_offset % 4 == 0 ? hinted : std::nullopt;
    const auto expected_full = !other || (aligned_hinted && aligned_hinted->count > other->count) ? aligned_hinted : other;
    const auto from_full = full_scan(memory);
    EXPECT_EQ(from_full, expected_full);
    // The two searches one after the other, as the one pass must reproduce them.
    std::optional<RecordRun> chosen = from_hint;
    if (!from_hint || from_hint->count < kTrustedHintRun) {
      chosen = from_full && (!from_hint || from_full->count > from_hint->count) ? from_full : from_hint;
    }
    EXPECT_EQ(find_record_run(memory, kHint), chosen);
    // Helper threads reading chunks ahead change nothing, however many there are.
    for (const unsigned helpers : {0u, 1u, 3u}) EXPECT_EQ(find_record_run(memory, kHint, helpers), chosen) << helpers << " helpers";
    const bool trusted = hinted && hinted->count >= kTrustedHintRun;
    EXPECT_EQ(chosen, trusted || !expected_full || (hinted && hinted->count >= expected_full->count) ? hinted : expected_full);
  }
}

// The full search as its rule reads, over a single region and without chunks: every 4-aligned
// place with the anchor shape, in address order, followed by 31 elements with rising indices, is
// walked unless an earlier run already covers it; the longest verified run wins, the first of
// equally long ones.
std::optional<RecordRun> full_search_by_the_rule(FakeMemory& memory, const std::vector<std::uint8_t>& region,
                                                 std::uint64_t base) {
  const auto word = [&](std::uint64_t at) {
    return static_cast<std::uint32_t>(region[at] | region[at + 1] << 8 | region[at + 2] << 16 |
                                      static_cast<std::uint32_t>(region[at + 3]) << 24);
  };
  const auto anchor_at = [&](std::uint64_t at) {
    return at + 12 <= region.size() && is_anchor_shape(word(at), word(at + 4), word(at + 8));
  };
  std::optional<RecordRun> best;
  std::uint64_t skip_until = 0;
  for (std::uint64_t at = 0; at + 12 <= region.size(); at += 4) {
    if (base + at < skip_until || !anchor_at(at)) continue;
    bool followed = true;
    for (std::uint64_t t = 1; t <= 31 && followed; ++t) {
      const std::uint64_t next = at + t * kStride;
      followed = anchor_at(next) && word(next) > word(next - kStride);
    }
    if (!followed) continue;
    const RecordRun run = walk_run(memory, base + at);
    if (verify_run(memory, run.first, run.last) && (!best || run.count > best->count)) best = run;
    skip_until = run.last + kStride;
  }
  return best;
}

// The full search skips stretches of memory where its own bytes show that no run long enough can
// pass: over memory thick with short and broken runs, at every offset from chunk borders and the
// region's ends, it must find exactly what looking at every place finds.
TEST_P(Search, SkippingStretchesFindsWhatLookingEverywhereFinds) {
  for (const std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    SCOPED_TRACE(seed);
    FakeMemory memory;
    memory.set_lending(GetParam());
    const std::uint64_t size = 9 * kMiB - 4 * kStride + 12 * seed;
    auto& region = memory.add_region(kBase, size);
    fill_game_like(region, seed);
    std::mt19937_64 random(seed);
    const auto run_at = [&](std::uint64_t anchor, std::uint64_t count) {
      if (anchor < kAnchorAt || anchor + (count - 1) * kStride + 12 > size) return;
      const auto first_index = static_cast<std::uint32_t>(1 + random() % 60'000);
      const std::uint64_t uid_base = random() % 1'000'000;
      const bool one_uid = random() % 8 == 0;
      write_array(region, kBase, anchor - kAnchorAt, first_index, count, [&](std::uint64_t k) {
        return static_cast<std::uint32_t>(1 + uid_base + (one_uid ? 0 : k));
      });
      // Now and then one element in the middle breaks the run.
      if (count > 8 && random() % 3 == 0) put_u32(region, anchor + (count / 2) * kStride, first_index);
    };
    const std::vector<std::uint64_t> lengths{1, 2, 16, 30, 31, 32, 33, 34, 40, 63, 64, 65, 200};
    for (int r = 0; r < 60; ++r) run_at(4 * (random() % (size / 4)), lengths[random() % lengths.size()]);
    // Runs that start or end right at the region's ends and at the chunk borders.
    for (const std::uint64_t border : {std::uint64_t{0}, 4 * kMiB, 8 * kMiB, size}) {
      for (const std::uint64_t count : {31u, 32u, 33u, 40u}) {
        const std::uint64_t shift = 4 * (random() % 8);
        run_at(border + kAnchorAt + shift, count);
        run_at(border - std::min(border, (count - 1) * kStride + 12 + shift), count);
        // Starting in the last elements before a border and ending soon after it.
        run_at(border - std::min(border, (1 + count / 8) * kStride + shift), count);
      }
    }
    const ScanHint absent{1, 70'000, 0x0FFF'FFFE};
    EXPECT_EQ(find_record_run(memory, absent, 2), full_search_by_the_rule(memory, region, kBase));
    // Only the winner shows, so take each winner out in turn until no run is left: every run long
    // enough to pass must have been found in its place.
    int found = 0;
    while (const auto expected = full_search_by_the_rule(memory, region, kBase)) {
      ASSERT_EQ(full_scan(memory), expected) << "after " << found << " runs taken out";
      for (std::uint64_t at = expected->first - kBase; at <= expected->last - kBase; at += kStride) put_u32(region, at, 0);
      ++found;
    }
    EXPECT_EQ(full_scan(memory), std::nullopt);
    EXPECT_GT(found, 10);
  }
}

TEST_P(Search, ShortestPassingRunIsFoundAtEveryPlaceInAnElement) {
  // A run of exactly 32 elements has one candidate that passes. Its first anchor goes to every
  // 4-aligned place of two stretches an element long: one where the run's first element lies
  // 32 elements from the region's start, one where its last does.
  for (const std::uint64_t from : {std::uint64_t{1}, std::uint64_t{32}}) {
    for (std::uint64_t shift = 0; shift < kStride; shift += 4) {
      SCOPED_TRACE(::testing::Message() << from << " " << shift);
      FakeMemory memory;
      memory.set_lending(GetParam());
      auto& region = memory.add_region(kBase, 100 * kStride);
      const Array array = write_array(region, kBase, from * kStride + shift - kAnchorAt, 20, 32);
      ASSERT_EQ(full_search_by_the_rule(memory, region, kBase), array.run());
      EXPECT_EQ(full_scan(memory), array.run());
    }
  }
}

// A source whose ordinary reads may come only from the thread that searches, as with a cache in
// front of the game: helper threads must read through read_chunk_into() alone, even the few bytes
// of a one-page region.
class SearchingThreadOnly final : public MemorySource {
 public:
  explicit SearchingThreadOnly(FakeMemory& inner) : inner_(inner) {}
  std::optional<Bytes> read(std::uint64_t address, std::uint64_t length) override {
    note_thread();
    return inner_.read(address, length);
  }
  std::vector<MemoryRegion> regions() override { return inner_.regions(); }
  std::optional<std::size_t> read_into(std::uint64_t address, std::span<std::uint8_t> out) override {
    note_thread();
    return inner_.read_into(address, out);
  }
  std::optional<std::size_t> read_chunk_into(std::uint64_t address, std::span<std::uint8_t> out) override {
    return inner_.read_into(address, out);
  }
  int from_other_threads() const { return strays_; }

 private:
  void note_thread() {
    if (std::this_thread::get_id() != owner_) ++strays_;
  }
  FakeMemory& inner_;
  const std::thread::id owner_ = std::this_thread::get_id();
  std::atomic<int> strays_ = 0;
};

TEST(HelperThreads, ReadOnlyThroughChunkReads) {
  FakeMemory memory;
  // Page-sized regions like a process's small mappings, then the array in a larger one.
  for (std::uint64_t k = 0; k < 40; ++k) memory.add_region(kBase + k * 0x10'0000, 0x1000 + 16 * k);
  constexpr std::uint64_t kArrayBase = kBase + 0x1000'0000;
  auto& region = memory.add_region(kArrayBase, 9 * kMiB);
  fill_game_like(region, 3);
  const Array array = write_array(region, kArrayBase, 5 * kMiB, 12330, 1200, with_hinted_player(20));
  for (const unsigned helpers : {1u, 3u}) {
    SearchingThreadOnly source(memory);
    EXPECT_EQ(find_record_run(source, kHint, helpers), array.run()) << helpers << " helpers";
    EXPECT_EQ(source.from_other_threads(), 0) << helpers << " helpers";
  }
}

TEST(WalkRun, StopsAtTheFirstElementThatBreaksTheArray) {
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&, std::uint64_t anchor_offset)> spoil;
    bool walked_back_onto = false;  // its index is still below the next one's
  };
  const Case cases[] = {
      {"index above 70000", [](auto& r, auto at) { put_u32(r, at, 70001); }},
      {"index 0", [](auto& r, auto at) { put_u32(r, at, 0); }},
      {"index repeated", [](auto& r, auto at) { put_u32(r, at, 42 - 1); }, true},
      {"index falls", [](auto& r, auto at) { put_u32(r, at, 3); }, true},
      {"uid 0x10000000", [](auto& r, auto at) { put_u32(r, at + 4, 0x1000'0000); put_u32(r, at + 8, 0x1000'0000); }},
      {"uid 0", [](auto& r, auto at) { put_u32(r, at + 4, 0); put_u32(r, at + 8, 0); }},
      {"uid copy differs", [](auto& r, auto at) { put_u32(r, at + 8, 123); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMemory memory;
    auto& region = memory.add_region(kBase, 1 * kMiB);
    // Indices 22…71; element 20 (index 42) is spoiled.
    const Array array = write_array(region, kBase, 0, 22, 50);
    c.spoil(region, 20 * kStride + kAnchorAt);
    EXPECT_EQ(walk_run(memory, array.first_anchor + 5 * kStride), (RecordRun{array.first_anchor, array.first_anchor + 19 * kStride, 20}));
    const std::uint64_t back_to = c.walked_back_onto ? 20 : 21;
    EXPECT_EQ(walk_run(memory, array.first_anchor + 30 * kStride),
              (RecordRun{array.first_anchor + back_to * kStride, array.last_anchor(), 50 - back_to}));
  }
}

TEST(WalkRun, TakesIndexSeventyThousandAndStopsAtAnyFailedRead) {
  FakeMemory memory;
  auto& region = memory.add_region(kBase, 16 * kStride);
  const Array array = write_array(region, kBase, 0, 70000 - 15, 16);
  EXPECT_EQ(walk_run(memory, array.first_anchor + 3 * kStride), array.run()) << "both ends are region ends";
  EXPECT_EQ(walk_run(memory, kBase + 8 * kMiB), (RecordRun{kBase + 8 * kMiB, kBase + 8 * kMiB, 1}));

  // Reading the index again at the starting anchor fails: the backward part still counts.
  int reads_at_start = 0;
  testing::FailingSource flaky(memory, [&](std::uint64_t address, std::uint64_t) {
    return address == array.first_anchor + 3 * kStride && ++reads_at_start == 2;
  });
  EXPECT_EQ(walk_run(flaky, array.first_anchor + 3 * kStride),
            (RecordRun{array.first_anchor, array.first_anchor + 3 * kStride, 4}));
}

TEST(VerifyRun, NeedsTenDistinctUidsAmongTheSampledElements) {
  FakeMemory memory;
  auto& region = memory.add_region(kBase, 2 * kMiB);
  const Array nine = write_array(region, kBase, 0, 1, 9);
  EXPECT_FALSE(verify_run(memory, nine.first_anchor, nine.last_anchor()));
  const Array ten = write_array(region, kBase, 0, 1, 10);
  EXPECT_TRUE(verify_run(memory, ten.first_anchor, ten.last_anchor()));
  EXPECT_FALSE(verify_run(memory, ten.last_anchor(), ten.first_anchor));

  // 1000 elements are sampled every 10th: distinct uids only between the samples do not count.
  const Array sampled = write_array(region, kBase, 0, 1, 1000, [](std::uint64_t k) { return k % 10 == 0 ? 5u : distinct_uid(k); });
  EXPECT_FALSE(verify_run(memory, sampled.first_anchor, sampled.last_anchor()));
  const Array shifted = write_array(region, kBase, 0, 1, 1000, [](std::uint64_t k) { return k % 10 == 1 ? 5u : distinct_uid(k); });
  EXPECT_TRUE(verify_run(memory, shifted.first_anchor, shifted.last_anchor()));
}

TEST(VerifyRun, UnreadableSamplesAreLeftOut) {
  FakeMemory memory;
  auto& region = memory.add_region(kBase, 20 * kStride);
  const Array array = write_array(region, kBase, 0, 1, 20);
  testing::FailingSource half(memory, [&](std::uint64_t address, std::uint64_t) { return address >= array.first_anchor + 9 * kStride; });
  EXPECT_FALSE(verify_run(half, array.first_anchor, array.last_anchor()));
  testing::FailingSource some(memory, [&](std::uint64_t address, std::uint64_t) { return address >= array.first_anchor + 10 * kStride; });
  EXPECT_TRUE(verify_run(some, array.first_anchor, array.last_anchor()));
}

}  // namespace
}  // namespace quorvane::reader
