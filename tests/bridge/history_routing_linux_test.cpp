// (Linux: the data folder is set with setenv.) The history as a page reaches it: the history commands through the app's handlers with the
// invoke's arguments, and reads kept only after their answer and only when they are to be kept.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <nlohmann/json.hpp>
#include <string>

#include "bridge/app_commands.hpp"
#include "bridge/command_handler.hpp"
#include "commands/history.hpp"
#include "fixtures/image_writer.hpp"
#include "support/memory_fixture.hpp"
#include "support/memory_image.hpp"
#include "support/player_array.hpp"
#include "support/promise_responder.hpp"
#include "support/temp_dir.hpp"

namespace quorvane::bridge {
namespace {

struct HistoryRouting : ::testing::Test {
  testing::TempDir dir;
  std::filesystem::path image = dir.path() / "players.qvmem";
  void SetUp() override {
    ::setenv("QUORVANE_DATA_DIR", (dir.path() / "data").c_str(), 1);
    testing::FakeMemory memory;
    testing::place_players(memory, {.count = 300, .first_index = 100});
    fixtures::write_file(image, testing::image_of(memory));
  }
  void TearDown() override { ::unsetenv("QUORVANE_DATA_DIR"); }

  static testing::Outcome invoke(const AppCommands& app, std::string_view command, std::string_view args) {
    auto responder = std::make_shared<testing::PromiseResponder>();
    auto outcome = responder->outcome();
    EXPECT_TRUE(offer_command(app.handlers(), command, args, responder)) << command;
    return outcome.get();
  }
  // One read through a fresh app, which waits for its pool (and so for the save) as it ends.
  void read(bool record_history) {
    AppCommands app(std::make_shared<protocol::SilentEmitter>(), image, [](EndRequest) {}, record_history);
    const auto answer = invoke(app, "read_players", "{}");
    EXPECT_TRUE(answer.resolved) << answer.text;
  }
};

TEST_F(HistoryRouting, ImageReadsAreKeptOnlyWhenAskedAndTheCommandsAnswerAsTheCommandLineDoes) {
  read(false);
  EXPECT_EQ(*commands::run_history_command(commands::kHistoryList, "{}"), "[]");
  read(true);
  read(true);

  AppCommands app(std::make_shared<protocol::SilentEmitter>(), std::nullopt, [](EndRequest) {});
  const auto list = invoke(app, "history_list", "{}");
  ASSERT_TRUE(list.resolved) << list.text;
  EXPECT_EQ(nlohmann::json::parse(list.text).size(), 2u);
  EXPECT_EQ(list.text, *commands::run_history_command(commands::kHistoryList, "{}"));

  const auto diff = invoke(app, "history_diff", R"({"from":1,"to":2})");
  ASSERT_TRUE(diff.resolved) << diff.text;
  EXPECT_EQ(diff.text, R"({"from":1,"to":2,"changed":[],"appeared":[],"left":[],"counts":{"changed":0,"appeared":0,"left":0}})");

  const auto uid = std::to_string(testing::default_uid(0));
  const auto player = invoke(app, "history_player", R"({"uid":)" + uid + "}");
  ASSERT_TRUE(player.resolved) << player.text;
  EXPECT_EQ(nlohmann::json::parse(player.text)["series"].size(), 2u);

  struct Refusal {
    const char* command;
    const char* args;
    const char* text;
  };
  for (const auto& [command, args, text] : {
           Refusal{"history_diff", R"({"from":1})", "history_diff needs the ids of two reads: from and to."},
           Refusal{"history_diff", R"({"from":1,"to":9})", "There is no read 9 in the history."},
           Refusal{"history_player", R"({"uid":"x"})", "history_player needs a player's uid."},
       }) {
    const auto answer = invoke(app, command, args);
    EXPECT_FALSE(answer.resolved) << command << " " << args;
    EXPECT_EQ(answer.text, text);
  }
}

}  // namespace
}  // namespace quorvane::bridge
