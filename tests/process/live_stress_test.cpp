// Live reads of a stand-in whose player array lies across three mappings and a chunk border.
//
// Stress: many reads, each compared byte for byte with the read of the same memory as an image,
// while the search's helper threads read ahead (the stand-in holds enough memory for them to be
// worth starting) and every core is kept busy by other threads of this process and the stand-in.
//
// Faults: reads of the same stand-in that fail or come back short at chosen addresses, and what
// the read then reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "commands/locators.hpp"
#include "commands/process_locator.hpp"
#include "commands/read_players.hpp"
#include "reader/block_cache.hpp"
#include "reader/game_process.hpp"
#include "fixtures/element_builder.hpp"
#include "protocol/wire.hpp"
#include "fixtures/image_writer.hpp"
#include "support/memory_fixture.hpp"
#include "support/memory_image.hpp"
#include "support/recording_emitter.hpp"
#include "support/subprocess.hpp"

namespace quorvane {
namespace {

using testing::BackgroundProcess;

constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = 1024 * kKiB;
constexpr std::uint64_t kChunk = 4 * kMiB;  // the search's chunk size
constexpr std::uint64_t kStride = fixtures::kElementSize;
constexpr std::uint32_t kFirstIndex = 10351;
constexpr std::uint64_t kElements = 5000;
constexpr std::uint32_t kHintIndex = 12350;
constexpr std::uint32_t kHintUid = 29179241;
constexpr std::uint64_t kNameBytes = 96;
// Enough untouched memory in the stand-in for the search to start its helpers (it does from
// 256 MiB on, when there is a second core).
constexpr std::uint64_t kZeroMiB = 256;

// Where things lie, ascending: noise with two chunk borders in it, then (after a gap) the array in
// three neighbouring mappings, the second longer than a chunk so that a chunk border falls inside
// the array, then the names.
constexpr std::uint64_t kNoiseBase = 0x1000'0000;
constexpr std::uint64_t kNoiseSize = 2 * kChunk + 12 * kKiB;
constexpr std::uint64_t kArrayBase = 0x1100'0000;
constexpr std::uint64_t kLead = 4 * kKiB;  // before the first element; holds the current-year word
constexpr std::uint64_t kPartSizes[] = {512 * kKiB, kChunk + 8 * kKiB};  // the third part takes the rest
constexpr std::uint64_t kNameBase = 0x1800'0000;

std::uint64_t pages(std::uint64_t bytes) { return (bytes + 4095) / 4096 * 4096; }

// The stand-in's memory as an image file: elements 10351 … 15350 with distinct uids, three of
// them without any position, and (with the hint) the known player at index 12350.
fixtures::TempFile write_image(bool with_hint) {
  testing::FakeMemory memory;
  std::mt19937_64 random(26);
  for (auto& byte : memory.add_region(kNoiseBase, kNoiseSize)) byte = static_cast<std::uint8_t>(random());

  std::vector<std::uint8_t> array(pages(kLead + kElements * kStride));
  fixtures::put_u32(array, kLead - fixtures::kCurrentYearBeforeArray, 2026);
  auto& names = memory.add_region(kNameBase, pages(kElements * kNameBytes));
  for (std::uint64_t k = 0; k < kElements; ++k) {
    const auto index = kFirstIndex + static_cast<std::uint32_t>(k);
    auto element = fixtures::sample_player(index, 500'000 + static_cast<std::uint32_t>(k) * 7);
    if (with_hint && index == kHintIndex) element.uid = kHintUid;
    if (k == 17 || k == 2222 || k == 4321) element.positions = {};
    element.name_pointer = kNameBase + k * kNameBytes;
    fixtures::write_element(std::span(array).subspan(kLead + k * kStride, kStride), element);
    const auto name = fixtures::name_block_utf8("Player " + std::to_string(k), kNameBytes);
    std::copy_n(name.begin(), kNameBytes, names.begin() + static_cast<std::ptrdiff_t>(k * kNameBytes));
  }
  std::uint64_t at = 0;
  for (std::size_t part = 0; at < array.size(); ++part) {
    const std::uint64_t size = part < std::size(kPartSizes) ? kPartSizes[part] : array.size() - at;
    auto& bytes = memory.add_region(kArrayBase + at, size);
    std::copy_n(array.begin() + static_cast<std::ptrdiff_t>(at), size, bytes.begin());
    at += size;
  }
  return fixtures::TempFile(testing::image_of(memory));
}

// Threads that keep every core busy until destroyed.
class BusyCores {
 public:
  BusyCores() {
    for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t) {
      threads_.emplace_back([this] {
        std::uint64_t spins = 0;
        while (!stop_.load(std::memory_order_relaxed)) ++spins;
        sink_.fetch_add(spins, std::memory_order_relaxed);
      });
    }
  }
  ~BusyCores() {
    stop_ = true;
    for (auto& thread : threads_) thread.join();
  }

 private:
  std::atomic<bool> stop_ = false;
  std::atomic<std::uint64_t> sink_ = 0;
  std::vector<std::thread> threads_;
};

std::unique_ptr<BackgroundProcess> start_game(const std::filesystem::path& image, bool busy) {
  auto game = std::make_unique<BackgroundProcess>(std::vector<std::string>{
      QUORVANE_FAKE_GAME, "--map-image", image.string(), "--zero-mib", std::to_string(kZeroMiB), "--busy",
      busy ? "1" : "0", "--lifetime", "300"});
  EXPECT_EQ(game->first_line(), std::to_string(game->pid()));
  return game;
}

// Every event as one line, as `quorvane read --events` prints it.
std::string event_lines(const testing::RecordingEmitter& emitter) {
  std::string lines;
  for (const auto& event : emitter.events) lines += protocol::event_line(event.name, event.payload) + "\n";
  return lines;
}

struct Expected {
  std::string json;
  std::string events;
};

Expected read_image(const std::filesystem::path& path) {
  const auto locator = commands::make_game_locator(path);
  testing::RecordingEmitter events;
  const auto result = commands::read_players(*locator, events);
  EXPECT_TRUE(result) << result.error();
  return {result.value_or(""), event_lines(events)};
}

// Reads the stand-in `reads` times while the cores are busy; every read must equal the image's.
void read_live_again_and_again(bool with_hint, int reads) {
  const auto image = write_image(with_hint);
  const Expected expected = read_image(image.path());
  ASSERT_NE(expected.json.find("\"count\":4997}"), std::string::npos) << expected.json.substr(expected.json.size() - 80);

  const auto game = start_game(image.path(), true);
  const auto pid = static_cast<std::uint32_t>(game->pid());
  commands::ProcessLocator locator([pid](std::uint32_t candidate) { return candidate == pid; });

  const BusyCores busy;
  int differing = 0;
  for (int read = 0; read < reads; ++read) {
    testing::RecordingEmitter events;
    const auto live = commands::read_players(locator, events);
    ASSERT_TRUE(live) << "read " << read << ": " << live.error();
    if (*live == expected.json && event_lines(events) == expected.events) continue;
    // One description of the first few differences is enough to go on.
    if (++differing <= 3) {
      ADD_FAILURE() << "read " << read << " differs from the image's: it ends "
                    << live->substr(live->size() - std::min<std::size_t>(live->size(), 80));
    }
  }
  EXPECT_EQ(differing, 0) << "of " << reads << " reads";
}

TEST(LiveStress, HintedReadsOfAnArrayAcrossMappingsAndChunksEqualTheImageRead) {
  read_live_again_and_again(true, 150);
}

TEST(LiveStress, FullSearchReadsOfAnArrayAcrossMappingsAndChunksEqualTheImageRead) {
  read_live_again_and_again(false, 30);
}

// The stand-in's memory as the reader sees it, with faults: for each read (address, length) the
// rule gives how many bytes to hand back (fewer than asked: a short transfer) or nothing (the read
// fails). It sits where the read loop and the search meet the source, above the block cache.
class FaultyGame final : public reader::MemorySource {
 public:
  using Rule = std::function<std::optional<std::uint64_t>(std::uint64_t address, std::uint64_t length)>;
  FaultyGame(std::unique_ptr<reader::MemorySource> game, Rule rule) : game_(std::move(game)), rule_(std::move(rule)) {}

  std::optional<reader::Bytes> read(std::uint64_t address, std::uint64_t length) override {
    reader::Bytes bytes(length);
    const auto got = read_into(address, bytes);
    if (!got) return std::nullopt;
    bytes.resize(*got);
    return bytes;
  }
  std::optional<std::size_t> read_into(std::uint64_t address, std::span<std::uint8_t> out) override {
    const auto allowed = rule_(address, out.size());
    if (!allowed) return std::nullopt;
    return game_->read_into(address, out.first(std::min<std::size_t>(*allowed, out.size())));
  }
  std::optional<std::size_t> read_chunk_into(std::uint64_t address, std::span<std::uint8_t> out) override {
    const auto allowed = rule_(address, out.size());
    if (!allowed) return std::nullopt;
    return game_->read_chunk_into(address, out.first(std::min<std::size_t>(*allowed, out.size())));
  }
  std::vector<reader::MemoryRegion> regions() override { return game_->regions(); }
  void drop_kept() override { game_->drop_kept(); }

 private:
  std::unique_ptr<reader::MemorySource> game_;
  Rule rule_;
};

class FaultyLocator final : public commands::GameLocator {
 public:
  FaultyLocator(std::uint32_t pid, FaultyGame::Rule rule) : pid_(pid), rule_(std::move(rule)) {}
  std::optional<std::uint32_t> find() override { return pid_; }
  std::expected<std::unique_ptr<reader::MemorySource>, std::string> open(std::uint32_t pid) override {
    auto game = reader::open_game_process(pid);
    if (!game) return std::unexpected(game.error());
    auto cached = std::make_unique<reader::BlockCache>(std::move(*game));
    return std::make_unique<FaultyGame>(std::move(cached), rule_);
  }

 private:
  std::uint32_t pid_;
  FaultyGame::Rule rule_;
};

// Where element k's anchor and read window lie in the stand-in.
constexpr std::uint64_t anchor_of(std::uint64_t k) { return kArrayBase + kLead + k * kStride + fixtures::kAnchorInElement; }
constexpr std::uint64_t window_of(std::uint64_t k) { return anchor_of(k) - fixtures::kAnchorInElement; }
// The first element the faults below reach: the one of index 15208, as in the read that lost
// 143 players.
constexpr std::uint64_t kFirstHit = 15208 - kFirstIndex;

TEST(LiveFaults, WhatAReadReportsWhenReadsOfTheGameFailOrComeBackShort) {
  struct Case {
    const char* name;
    FaultyGame::Rule rule;
    std::uint64_t players;
    // The keys a read that could not read everything adds after "count"; empty for a complete read.
    std::string unread;
  };
  const auto window = [](std::uint64_t address, std::uint64_t length) {
    return length == fixtures::kReadWindow && address >= window_of(kFirstHit);
  };
  const auto all = [](std::uint64_t, std::uint64_t length) -> std::optional<std::uint64_t> { return length; };
  const auto is_chunk = [](std::uint64_t length) { return length > reader::BlockCache::kLargestCached; };
  const Case cases[] = {
      {"nothing fails", all, 4997, ""},
      {"the element windows from index 15208 on fail",
       [&](std::uint64_t address, std::uint64_t length) -> std::optional<std::uint64_t> {
         if (window(address, length)) return std::nullopt;
         return length;
       },
       4854, R"(,"unread":143,"elements":5000)"},
      {"the element windows from index 15208 on come back short",
       [&](std::uint64_t address, std::uint64_t length) -> std::optional<std::uint64_t> {
         return window(address, length) ? length / 2 : length;
       },
       4854, R"(,"unread":143,"elements":5000)"},
      // Memory that stops being readable part way along the array looks to the walk like the
      // array's end: the run ends there and nothing in it failed to read. This is the one fault
      // that gives a shorter list without the notice.
      {"every read from index 15208's element on fails",
       [&](std::uint64_t address, std::uint64_t length) -> std::optional<std::uint64_t> {
         if (address + length > window_of(kFirstHit) && address < kNameBase) return std::nullopt;
         return length;
       },
       4854, ""},
      {"every search chunk comes back half read",
       [&](std::uint64_t, std::uint64_t length) -> std::optional<std::uint64_t> {
         return is_chunk(length) ? length / 2 : length;
       },
       4997, ""},
      {"every search chunk fails",
       [&](std::uint64_t, std::uint64_t length) -> std::optional<std::uint64_t> {
         if (is_chunk(length)) return std::nullopt;
         return length;
       },
       0, ""},
  };
  const auto image = write_image(true);
  const auto game = start_game(image.path(), false);
  for (const Case& c : cases) {
    FaultyLocator locator(static_cast<std::uint32_t>(game->pid()), c.rule);
    reader::ReadCoverage coverage;
    testing::RecordingEmitter events;
    const auto players = commands::read_player_records(locator, events, &coverage);
    ASSERT_TRUE(players) << c.name << ": " << players.error();
    EXPECT_EQ(players->size(), c.players) << c.name;
    const auto json = protocol::to_json(protocol::ReadResult{.players = *players, .coverage = coverage});
    const std::string end = "\"count\":" + std::to_string(c.players) + c.unread + "}";
    EXPECT_EQ(json.substr(json.size() - std::min(json.size(), end.size())), end) << c.name;
    const auto text = commands::incomplete_read_text(coverage);
    if (c.unread.empty()) {
      EXPECT_EQ(text, std::nullopt) << c.name;
    } else {
      EXPECT_EQ(text, "143 of 5000 elements could not be read; the list may be incomplete") << c.name;
      // The players it has are the ones before the faults, whole.
      EXPECT_EQ(players->back().index, 15207u) << c.name;
      EXPECT_EQ(testing::summarise(events.events).back(), "done");
    }
  }
}

}  // namespace
}  // namespace quorvane
