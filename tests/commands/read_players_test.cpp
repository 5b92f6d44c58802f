/*
 * Checks what read_players returns and which events it emits, in which order, over a fake game
 * process. A test sets up a FakeLocator, and read_with runs the command with it and gathers the
 * result and the events. The memory source that the locator hands out logs its own destruction
 * into the same event list, so one comparison covers both the order of events and the moment the
 * game is released.
 */
#include "commands/read_players.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "support/player_array.hpp"
#include "support/recording_emitter.hpp"

namespace quorvane::commands {
namespace {

using testing::RecordingEmitter;
using testing::summarise;
using Events = std::vector<std::string>;

// The memory it hands out records its own closing in the event log, so tests see when the
// command lets go of the game.
class ClosingSource final : public reader::MemorySource {
 public:
  // The log is held by reference and written to in the destructor, so the emitter has to outlive
  // this source.
  ClosingSource(std::shared_ptr<testing::FakeMemory> memory, RecordingEmitter& log) : memory_(std::move(memory)), log_(log) {}
  ~ClosingSource() override { log_.events.push_back({"closed", "null"}); }
  std::optional<reader::Bytes> read(std::uint64_t address, std::uint64_t length) override { return memory_->read(address, length); }
  std::vector<reader::MemoryRegion> regions() override { return memory_->regions(); }
  std::optional<std::size_t> read_into(std::uint64_t address, std::span<std::uint8_t> out) override {
    return memory_->read_into(address, out);
  }

 private:
  std::shared_ptr<testing::FakeMemory> memory_;
  RecordingEmitter& log_;
};

class FakeLocator final : public GameLocator {
 public:
  // Empty means that no game is running; find returns it as it is.
  std::optional<std::uint32_t> pid;
  std::optional<std::string> open_failure;
  // The memory is shared with the source, so a test can fill it before the read and closing the
  // source does not destroy it.
  std::shared_ptr<testing::FakeMemory> memory = std::make_shared<testing::FakeMemory>();
  // Has to be set before open, which dereferences it; read_with does so.
  RecordingEmitter* log = nullptr;
  std::vector<std::uint32_t> opened;

  std::optional<std::uint32_t> find() override { return pid; }
  std::expected<std::unique_ptr<reader::MemorySource>, std::string> open(std::uint32_t id) override {
    // Recorded before the failure check, so a refused open is counted too.
    opened.push_back(id);
    if (open_failure) return std::unexpected(*open_failure);
    return std::make_unique<ClosingSource>(memory, *log);
  }
};

// The summarised events serve for comparing the order, the raw ones for looking at names and
// payloads.
struct Read {
  std::expected<std::string, std::string> result;
  Events events;
  std::vector<testing::EmittedEvent> raw;
};

Read read_with(FakeLocator& locator) {
  RecordingEmitter emitter;
  // The emitter lives only for this call, so the pointer is set anew for each read and must not be
  // used after it.
  locator.log = &emitter;
  auto result = read_players(locator, emitter);
  // By now the command has returned and let go of its source, so "closed" is already in the list.
  return {std::move(result), summarise(emitter.events), emitter.events};
}

TEST(ReadPlayers, GameNotRunningGivesOneEventAndTheExactText) {
  FakeLocator locator;
  const Read read = read_with(locator);
  ASSERT_FALSE(read.result);
  EXPECT_EQ(read.result.error(), "Football Manager 26 is not running");
  EXPECT_EQ(read.events, (Events{"scanning 0/0"}));
  EXPECT_EQ(read.raw[0].payload, R"({"phase":"scanning","done":0,"total":0})");
  // Without a process id nothing may be opened.
  EXPECT_TRUE(locator.opened.empty());
}

TEST(ReadPlayers, OpenFailureTextIsPassedOnUnchanged) {
  FakeLocator locator;
  locator.pid = 1234;
  locator.open_failure = "OpenProcess(pid=1234) failed: GetLastError = 0x00000005";
  const Read read = read_with(locator);
  ASSERT_FALSE(read.result);
  EXPECT_EQ(read.result.error(), *locator.open_failure);
  // There is no "closed" here, since a failed open hands out no source.
  EXPECT_EQ(read.events, (Events{"scanning 0/0"}));
  EXPECT_EQ(locator.opened, std::vector<std::uint32_t>{1234});
}

TEST(ReadPlayers, NothingFoundIsAnEmptyResultNotAFailure) {
  FakeLocator locator;
  locator.pid = 7;
  const Read read = read_with(locator);
  ASSERT_TRUE(read.result);
  EXPECT_EQ(*read.result, R"({"players":[],"provenance":"approx","currency":"GBP","count":0})");
  // The game is released only after the closing event has gone out.
  EXPECT_EQ(read.events, (Events{"scanning 0/0", "done", "closed"}));
  EXPECT_EQ(read.raw[1].payload, "null");
}

TEST(ReadPlayers, RemainderBatchComesAfterTheLoopAndBeforeReadDone) {
  struct Case {
    std::uint64_t players;
    Events events;
  };
  // Elements are read in steps of 512, and a batch leaves as soon as 1000 players are gathered,
  // before the progress of that step. With 2000 players the second batch fills up in the last step
  // (1537 to 2000), so it precedes "reading 2000/2000" and no remainder follows. With 1500 the
  // last 500 never fill a batch and are sent after the last progress.
  const Case cases[] = {
      {1000, {"scanning 0/0", "reading 512/1000", "batch 1000", "reading 1000/1000", "done", "closed"}},
      {1500, {"scanning 0/0", "reading 512/1500", "batch 1000", "reading 1024/1500", "reading 1500/1500", "batch 500", "done", "closed"}},
      {2000,
       {"scanning 0/0", "reading 512/2000", "batch 1000", "reading 1024/2000", "reading 1536/2000", "batch 1000",
        "reading 2000/2000", "done", "closed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.players);
    FakeLocator locator;
    locator.pid = 7;
    // Index order and address order differ nowhere in a real array; the result is sorted anyway.
    testing::place_players(*locator.memory, {.count = c.players, .first_index = 10351});
    const Read read = read_with(locator);
    ASSERT_TRUE(read.result) << read.result.error();
    EXPECT_EQ(read.events, c.events);

    const auto result = nlohmann::json::parse(*read.result);
    ASSERT_EQ(result.at("count"), c.players);
    ASSERT_EQ(result.at("players").size(), c.players);
    EXPECT_EQ(result.at("provenance"), "approx");
    EXPECT_EQ(result.at("currency"), "GBP");
    // Every record went out twice: once in some batch, once in the result.
    nlohmann::json streamed = nlohmann::json::array();
    for (const auto& e : read.raw) {
      if (e.name != "read-batch") continue;
      auto payload = nlohmann::json::parse(e.payload);
      // The players are moved out of a payload parsed just for this, so the recorded events stay
      // intact.
      for (auto& p : payload.at("players")) streamed.push_back(std::move(p));
    }
    // The batches joined in the order they were sent must equal the result's list, which checks
    // order as well as content: no player is lost, repeated or changed between the two.
    EXPECT_TRUE(streamed == result.at("players"));
    EXPECT_EQ(result.at("players")[0].at("index"), 10351);
    EXPECT_EQ(result.at("players")[0].at("name"), "Player 0");
  }
}

TEST(ReadPlayers, TheHintedPlayerIsLookedForFirst) {
  // A short array holding the known player (index 12350, uid 29179241) wins over a longer one
  // elsewhere only when it is long enough to be trusted; 1200 elements is.
  FakeLocator locator;
  locator.pid = 7;
  testing::place_players(*locator.memory, {.count = 1200, .first_index = 11500, .edit = [](std::uint64_t, fixtures::Element& e) {
                                             // This picks the element by its index: 12350 - 11500
                                             // puts it at position 850, where the last check looks
                                             // for it.
                                             if (e.index == 12350) e.uid = 29179241;
                                           }});
  // The other array is longer, with 1300 elements, and has indexes from 1 and uids from 5,000,000,
  // so it does not hold the known player.
  auto& decoy = locator.memory->add_region(0x3'0000'0000, 1300 * fixtures::kElementSize);
  for (std::uint64_t k = 0; k < 1300; ++k) {
    fixtures::write_element(std::span(decoy).subspan(k * fixtures::kElementSize, fixtures::kElementSize),
                            fixtures::sample_player(static_cast<std::uint32_t>(k + 1), 5'000'000 + static_cast<std::uint32_t>(k)));
  }
  const Read read = read_with(locator);
  ASSERT_TRUE(read.result);
  const auto result = nlohmann::json::parse(*read.result);
  // The two arrays differ in length, so the count alone tells which one was read.
  EXPECT_EQ(result.at("count"), 1200);
  EXPECT_EQ(result.at("players")[850].at("uid"), 29179241);
}

}  // namespace
}  // namespace quorvane::commands
