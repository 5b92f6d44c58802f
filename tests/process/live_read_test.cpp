// Reads of a real running process: the fm.exe stand-in holding a synthetic image's players in its
// heap. Where the command line must find the game by itself, it runs in a fresh pid namespace, so
// the only fm.exe it can see is the one this test started there.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "protocol/emitter.hpp"
#include "commands/locators.hpp"
#include "commands/process_locator.hpp"
#include "commands/read_players.hpp"
#include "fixtures/image_writer.hpp"
#include "support/memory_fixture.hpp"
#include "support/memory_image.hpp"
#include "support/player_array.hpp"
#include "support/recording_emitter.hpp"
#include "support/subprocess.hpp"
#include "support/temp_dir.hpp"

namespace quorvane {
namespace {

using testing::BackgroundProcess;
using testing::ProgramResult;
using testing::run_program;

constexpr std::uint32_t kHintIndex = 12350;
constexpr std::uint32_t kHintUid = 29179241;

// A synthetic image of `count` players written into a temporary folder, with what the stand-in
// needs to copy them.
struct GameImage {
  testing::TempDir dir;
  std::filesystem::path path;
  testing::PlacedArray array;

  explicit GameImage(std::uint64_t count, bool with_hint_player) {
    testing::FakeMemory memory;
    testing::ArrayPlan plan{.count = count, .first_index = 12000};
    if (with_hint_player) {
      plan.edit = [](std::uint64_t, fixtures::Element& element) {
        if (element.index == kHintIndex) element.uid = kHintUid;
      };
    }
    array = testing::place_players(memory, plan);
    path = dir.path() / "game.qvmem";
    fixtures::write_file(path, testing::image_of(memory));
  }

  std::vector<std::string> stand_in_arguments() const {
    return {"--image", path.string(), "--anchor", std::to_string(array.first_anchor), "--count",
            std::to_string(array.count)};
  }
};

std::unique_ptr<BackgroundProcess> start_game(const GameImage& image) {
  std::vector<std::string> argv{QUORVANE_FAKE_GAME, "--lifetime", "120"};
  for (auto& argument : image.stand_in_arguments()) argv.push_back(std::move(argument));
  auto game = std::make_unique<BackgroundProcess>(argv);
  EXPECT_EQ(game->first_line(), std::to_string(game->pid()));
  return game;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// How to start a program in a new pid namespace here: directly as root, or inside a new user
// namespace otherwise. Empty when neither works.
const std::vector<std::string>& unshare_prefix() {
  static const std::vector<std::string> prefix = [] {
    for (std::vector<std::string> candidate :
         {std::vector<std::string>{"unshare", "--pid", "--fork", "--mount-proc"},
          std::vector<std::string>{"unshare", "--user", "--map-root-user", "--pid", "--fork", "--mount-proc"}}) {
      auto probe = candidate;
      probe.push_back("true");
      if (run_program(probe).status == 0) return candidate;
    }
    return std::vector<std::string>{};
  }();
  return prefix;
}

// The shell script runs as the first process of a new pid namespace; its arguments are $1, $2, ….
ProgramResult in_fresh_pid_namespace(const std::string& script, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = unshare_prefix();
  for (const std::string part : {"sh", "-c"}) argv.push_back(part);
  argv.push_back(script);
  argv.push_back("sh");
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return run_program(argv);
}

bool pid_namespaces_available() { return !unshare_prefix().empty(); }

#define REQUIRE_PID_NAMESPACE()                                                                  \
  if (!pid_namespaces_available()) GTEST_SKIP() << "no way to start a fresh pid namespace here (unshare)"

// Starts the stand-in in the namespace and waits until it has its players in place; "$@" after
// the first six arguments are left for the rest of the script.
constexpr const char* kStartGame =
    "set -e\n"
    "game=$1; image=$2; anchor=$3; count=$4; quorvane=$5; dir=$6; shift 6\n"
    "\"$game\" --image \"$image\" --anchor \"$anchor\" --count \"$count\" --lifetime 120 > \"$dir/pid\" &\n"
    "while [ ! -s \"$dir/pid\" ]; do sleep 0.01; done\n";

std::vector<std::string> script_arguments(const GameImage& image) {
  return {QUORVANE_FAKE_GAME, image.path.string(), std::to_string(image.array.first_anchor),
          std::to_string(image.array.count), QUORVANE_PROGRAM, image.dir.path().string()};
}

TEST(LiveGame, QuorvaneReadFindsTheGameAndPrintsWhatTheImageHolds) {
  REQUIRE_PID_NAMESPACE();
  GameImage image(1500, true);
  const auto live = in_fresh_pid_namespace(std::string(kStartGame) +
                                               "cat \"$dir/pid\"\n"
                                               "\"$quorvane\" status\n"
                                               "\"$quorvane\" read\n",
                                           script_arguments(image));
  ASSERT_EQ(live.status, 0) << live.err;
  const auto lines = lines_of(live.out);
  ASSERT_EQ(lines.size(), 3u) << live.out.substr(0, 400);
  EXPECT_EQ(lines[1], "{\"pid\":" + lines[0] + ",\"running\":true}");

  const auto replay = run_program({QUORVANE_PROGRAM, "read", "--image", image.path.string()});
  ASSERT_EQ(replay.status, 0) << replay.err;
  EXPECT_EQ(lines[2] + "\n", replay.out);
  const auto result = nlohmann::json::parse(lines[2]);
  EXPECT_EQ(result["count"], 1500);
  EXPECT_EQ(result["players"][0]["name"], "Player 0");
}

TEST(LiveGame, QuorvaneDumpRecordsTheGameSoItCanBeReadAgain) {
  REQUIRE_PID_NAMESPACE();
  GameImage image(1200, false);
  const auto capture = image.dir.path() / "capture.qvmem";
  const auto dump = in_fresh_pid_namespace(std::string(kStartGame) + "\"$quorvane\" dump -o \"$dir/capture.qvmem\"\n",
                                           script_arguments(image));
  ASSERT_EQ(dump.status, 0) << dump.err;
  EXPECT_NE(dump.err.find("Recording fm.exe (pid "), std::string::npos) << dump.err;
  EXPECT_NE(dump.err.find("Recorded "), std::string::npos) << dump.err;

  const auto from_capture = run_program({QUORVANE_PROGRAM, "read", "--image", capture.string()});
  const auto from_source = run_program({QUORVANE_PROGRAM, "read", "--image", image.path.string()});
  ASSERT_EQ(from_capture.status, 0) << from_capture.err;
  EXPECT_EQ(from_capture.out, from_source.out);
}

TEST(LiveGame, NoGameGivesOneScanningEventAndTheNotRunningText) {
  REQUIRE_PID_NAMESPACE();
  const auto read = in_fresh_pid_namespace("exec \"$1\" read --events", {QUORVANE_PROGRAM});
  EXPECT_EQ(read.status, 1);
  EXPECT_EQ(read.out, "{\"event\":\"read-progress\",\"payload\":{\"phase\":\"scanning\",\"done\":0,\"total\":0}}\n");
  EXPECT_EQ(read.err, "Football Manager 26 is not running\n");

  const auto status = in_fresh_pid_namespace("exec \"$1\" status", {QUORVANE_PROGRAM});
  EXPECT_EQ(status.status, 0);
  EXPECT_EQ(status.out, "{\"pid\":null,\"running\":false}\n");

  const auto dump = in_fresh_pid_namespace("exec \"$1\" dump -o /dev/null", {QUORVANE_PROGRAM});
  EXPECT_EQ(dump.status, 1);
  EXPECT_EQ(dump.err, "Football Manager 26 is not running\n");
}

// Reads through the library, limited to the stand-in this test started.
class OwnGame : public ::testing::Test {
 protected:
  commands::ProcessLocator locator_for(const BackgroundProcess& game) {
    const auto pid = static_cast<std::uint32_t>(game.pid());
    return commands::ProcessLocator([pid](std::uint32_t candidate) { return candidate == pid; });
  }
};

TEST_F(OwnGame, TheLiveReadEqualsTheReadOfTheImage) {
  GameImage image(700, false);
  const auto game = start_game(image);
  auto live_locator = locator_for(*game);
  testing::RecordingEmitter live_events;
  const auto live = commands::read_players(live_locator, live_events);
  ASSERT_TRUE(live) << live.error();

  const auto image_locator = commands::make_game_locator(image.path);
  testing::RecordingEmitter image_events;
  const auto replay = commands::read_players(*image_locator, image_events);
  ASSERT_TRUE(replay) << replay.error();
  EXPECT_EQ(*live, *replay);
  EXPECT_EQ(testing::summarise(live_events.events), testing::summarise(image_events.events));
  EXPECT_EQ(nlohmann::json::parse(*live)["count"], 700);
}

// Kills the game the moment the first "reading" progress goes out, as if the user quit it.
class KillingEmitter final : public testing::RecordingEmitter {
 public:
  explicit KillingEmitter(BackgroundProcess& game) : game_(game) {}
  void emit(std::string_view event, std::string_view payload) noexcept override {
    RecordingEmitter::emit(event, payload);
    if (event == "read-progress" && payload.find("\"reading\"") != std::string_view::npos) game_.kill();
  }

 private:
  BackgroundProcess& game_;
};

TEST_F(OwnGame, TheGameExitingMidReadEndsTheReadWithThePlayersSoFar) {
  GameImage image(3000, false);
  auto game = start_game(image);
  auto locator = locator_for(*game);
  KillingEmitter events(*game);
  const auto result = commands::read_players(locator, events);
  ASSERT_TRUE(result) << result.error();
  const auto json = nlohmann::json::parse(*result);
  EXPECT_EQ(json["count"], 512);
  EXPECT_EQ(json["players"].size(), 512u);
  EXPECT_EQ(json["players"][511]["index"], 12000 + 511);
  // The players are what was read before the game went; the result says how much it could not read.
  EXPECT_EQ(json["unread"], 3000 - 512);
  EXPECT_EQ(json["elements"], 3000);
  // The slots after the kill fail to read, yet still count: progress runs on to the total.
  const std::vector<std::string> expected{"scanning 0/0",      "reading 512/3000",  "reading 1024/3000",
                                          "reading 1536/3000", "reading 2048/3000", "reading 2560/3000",
                                          "reading 3000/3000", "batch 512",         "done"};
  EXPECT_EQ(testing::summarise(events.events), expected);
}

}  // namespace
}  // namespace quorvane
