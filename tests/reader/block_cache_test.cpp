/*
 * Holds the block cache to one rule: its results equal those of the memory behind it, and only the
 * number of reads differs. Fake memories with known bytes record the reads that reach them, so the
 * tests can compare both results and cost. Word reads may be served from kept blocks until
 * drop_kept, chunk reads must bypass the blocks, and a whole player read must give equal records
 * either way.
 */
#include "reader/block_cache.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "reader/read_loop.hpp"
#include "support/player_array.hpp"

namespace quorvane::reader {
namespace {

using testing::FakeMemory;

constexpr std::uint64_t kBlock = BlockCache::kBlockSize;

// Two readable regions around an unreadable one; the first starts off the block grid.
constexpr std::uint64_t kFirst = 0x10'0000 + 0x300;
constexpr std::uint64_t kFirstSize = 3 * kBlock;
constexpr std::uint64_t kHole = kFirst + kFirstSize;
constexpr std::uint64_t kSecond = kHole + 0x1000;

// Byte i is 7i + 1 in the first region and 13i + 5 in the second, cut to 8 bits. Both factors are
// odd, so 256 neighbouring bytes all differ and a slightly shifted read shows.
void fill(FakeMemory& memory) {
  auto& first = memory.add_region(kFirst, kFirstSize);
  for (std::size_t i = 0; i < first.size(); ++i) first[i] = static_cast<std::uint8_t>(i * 7 + 1);
  memory.add_unreadable(kHole, 0x1000);
  auto& second = memory.add_region(kSecond, 2 * kBlock);
  for (std::size_t i = 0; i < second.size(); ++i) second[i] = static_cast<std::uint8_t>(i * 13 + 5);
}

TEST(BlockCache, EveryReadGivesWhatTheSourceGives) {
  struct Case {
    const char* what;
    std::uint64_t address;
    std::uint64_t length;
  };
  // Rounds down by masking, which needs a power-of-two block size.
  const std::uint64_t grid = (kFirst + kBlock) & ~(kBlock - 1);  // the first block border inside
  const Case cases[] = {
      {"a word at the region's start", kFirst, 4},
      {"a window inside a block", kFirst + 0x1234, 464},
      {"straddling a block border", grid - 2, 4},
      {"ending at a block border", grid - 464, 464},
      {"the region's last word", kHole - 4, 4},
      {"running into the unreadable region", kHole - 2, 4},
      {"inside the unreadable region", kHole + 8, 4},
      {"the next region's first word", kSecond, 4},
      {"below every region", kFirst - 8, 4},
      {"past every region", kSecond + 2 * kBlock, 4},
      {"as large as the cache takes", kSecond + 100, BlockCache::kLargestCached},
      {"larger than the cache takes", kFirst + 8, BlockCache::kLargestCached + 1},
      {"nothing", kFirst + 8, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeMemory plain;
    fill(plain);
    FakeMemory behind;
    fill(behind);
    BlockCache cache(behind);
    // Twice: once filling the cache, once served from it.
    for (int pass = 0; pass < 2; ++pass) {
      EXPECT_EQ(cache.read(c.address, c.length), plain.read(c.address, c.length));
      // Both buffers start as 0xEE, so the comparison also covers what a failed read leaves in
      // them.
      std::vector<std::uint8_t> expected(c.length, 0xEE);
      std::vector<std::uint8_t> got(c.length, 0xEE);
      EXPECT_EQ(cache.read_into(c.address, got), plain.read_into(c.address, expected));
      EXPECT_EQ(got, expected);
    }
  }
}

TEST(BlockCache, WordsReadInOrderCostOneReadPerBlockUntilDropped) {
  FakeMemory memory;
  fill(memory);
  BlockCache cache(memory);
  for (std::uint64_t at = kFirst; at + 4 <= kHole; at += 4) ASSERT_TRUE(read_u32(cache, at));
  // Four blocks cost four reads on the way up, which leaves two for the way down, so at least two
  // blocks must still be held by then.
  for (std::uint64_t at = kHole; at > kFirst; at -= 4) ASSERT_TRUE(read_u32(cache, at - 4));
  // The first region spans four blocks of the grid; walking back finds the last ones still held.
  EXPECT_LE(memory.reads().size(), 6u);
  // Once dropped, nothing is served from before.
  memory.clear_reads();
  cache.drop_kept();
  // The word's grid block begins 0x300 bytes below the region, yet the word must cost a single
  // recorded read.
  ASSERT_TRUE(read_u32(cache, kFirst));
  EXPECT_EQ(memory.reads().size(), 1u);
}

// The search reads its chunks from several threads; those reads must not touch the blocks, however
// small a chunk at a region's end is.
TEST(BlockCache, ChunkReadsGoStraightToTheSourceAndKeepNothing) {
  FakeMemory memory;
  fill(memory);
  BlockCache cache(memory);
  std::vector<std::uint8_t> out(100);
  ASSERT_EQ(cache.read_chunk_into(kFirst + 8, out), 100u);
  EXPECT_EQ(out[0], static_cast<std::uint8_t>(8 * 7 + 1));
  ASSERT_EQ(memory.reads().size(), 1u);
  EXPECT_EQ(memory.reads()[0].length, 100u) << "read a block instead of the chunk";
  ASSERT_EQ(cache.read_chunk_into(kFirst + 8, out), 100u);
  EXPECT_EQ(memory.reads().size(), 2u) << "served a chunk from what the cache kept";
}

TEST(BlockCache, AReadOfPlayersThroughItIsTheSameWithFarFewerReads) {
  // Ignores both callbacks, as the records compared are the ones run_read_loop returns.
  class Sink final : public ReadSink {
    void progress(std::uint64_t, std::uint64_t) override {}
    void batch(std::span<const PlayerRecord>) override {}
  };
  for (const bool hinted : {false, true}) {
    SCOPED_TRACE(hinted ? "hinted" : "full search");
    FakeMemory plain;
    const auto placed = testing::place_players(plain, {.count = 2000});
    FakeMemory behind;
    testing::place_players(behind, {.count = 2000});
    const ScanHint hint{.enabled = hinted ? 1u : 0u, .index = 1, .uid = testing::default_uid(0)};
    Sink sink;
    const auto expected = run_read_loop(plain, hint, sink);
    BlockCache cache(behind);
    const auto got = run_read_loop(cache, hint, sink);
    // Checked first, since two empty results would also be equal.
    ASSERT_EQ(expected.size(), placed.count);
    EXPECT_EQ(got, expected);
    // With 2000 plain reads, for example, the cache could make at most 99: 99 * 20 = 1980 passes,
    // 100 * 20 does not.
    EXPECT_LT(behind.reads().size() * 20, plain.reads().size());
  }
}

}  // namespace
}  // namespace quorvane::reader
