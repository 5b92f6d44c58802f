// quorvane read as a user runs it: a real child process over a real image file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/version.hpp"
#include "protocol/wire.hpp"
#include "commands/locators.hpp"
#include "commands/read_players.hpp"
#include "fixtures/image_writer.hpp"
#include "support/memory_image.hpp"
#include "support/player_array.hpp"
#include "support/recording_emitter.hpp"
#include "support/subprocess.hpp"
#include "support/temp_dir.hpp"

namespace quorvane::cli {
namespace {

// The macro holds a string literal, so wrapping it in std::string lets + join the two parts. The
// tests below start this one program, which therefore has to be built before they run.
const std::string kQuorvane = std::string(QUORVANE_BINARY_DIR) + "/quorvane";
// Player 5's name pointer and the region that holds its name must agree on this address, so both
// take it from here.
constexpr std::uint64_t kOddNameAt = 0x4'0000'0000;

// 1500 players (a full batch and a remainder) in an image file; player 5 carries a name that JSON
// must escape.
std::vector<std::uint8_t> sample_image() {
  testing::FakeMemory memory;
  // The edit sees each element by its position k from 0, not by its index: with first_index 101, k
  // 5 is the player with index 106.
  testing::place_players(memory, {.count = 1500, .first_index = 101, .edit = [](std::uint64_t k, fixtures::Element& e) {
                                    if (k == 5) e.name_pointer = kOddNameAt;
                                    // A zero name pointer stands for a player without a name and
                                    // has to come out as "name":null, not as an empty string.
                                    if (k == 6) e.name_pointer = 0;
                                    // A negative value has to pass through to the JSON with its
                                    // sign.
                                    if (k == 7) e.pa = -75;
                                  }});
  // The compiler consumes these backslashes, so memory holds O"Neil Back\slash. The JSON text has
  // to put them back, which is why the raw string the test searches for looks the same as this
  // literal.
  const auto name = fixtures::name_block_utf8("O\"Neil Back\\slash");
  memory.add_region(kOddNameAt, name.size()) = name;
  return testing::image_of(memory);
}

// std::getline drops the line feed and yields no empty line after a final one: "a\nb\n" and "a\nb"
// both give two lines. Tests that care about the last line feed compare the text itself.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(Version, IsOneLineWithTheProductVersion) {
  for (const char* flag : {"--version", "version"}) {
    const auto run = testing::run_program({kQuorvane, flag});
    EXPECT_EQ(run.status, 0) << run.err;
    // Equality over the whole output also rules out a second line or a missing line feed.
    EXPECT_EQ(run.out, "quorvane " + std::string(base::kVersion) + "\n");
  }
}

TEST(ReadCommand, PrintsTheResultJsonAsTheBridgeSendsIt) {
  const fixtures::TempFile image(sample_image());
  const auto run = testing::run_program({kQuorvane, "read", "--image", image.path().string()});
  ASSERT_EQ(run.status, 0) << run.err;
  // A complete read says nothing on standard error; only a read with unread elements adds a line
  // there while still exiting with 0.
  EXPECT_EQ(run.err, "");

  // The expected text comes from calling the command in this process on the same file, so the test
  // compares the program with the command, not with a stored copy of the JSON.
  testing::RecordingEmitter events;
  const auto locator = commands::make_game_locator(image.path());
  const auto expected = commands::read_players(*locator, events);
  ASSERT_TRUE(expected) << expected.error();
  // Comparing inside EXPECT_TRUE keeps a failure short; EXPECT_EQ would print both texts with all
  // 1500 players.
  EXPECT_TRUE(run.out == *expected + "\n") << "stdout is the result and one line feed";

  // The comparison above would also hold if both sides were wrong in the same way, so these
  // searches pin known content. The closing brace right after 1500 shows that no "unread" or
  // "elements" key follows when every element was read.
  EXPECT_NE(run.out.find(R"("count":1500})"), std::string::npos);
  EXPECT_NE(run.out.find(R"("name":"O\"Neil Back\\slash")"), std::string::npos);
  EXPECT_NE(run.out.find(R"("name":null)"), std::string::npos);
  // The comma ends the number, so -750 would not match.
  EXPECT_NE(run.out.find(R"("pa":-75,)"), std::string::npos);
}

TEST(ReadCommand, EventsComeFirstOnePerLineInEmissionOrder) {
  const fixtures::TempFile image(sample_image());
  const auto run = testing::run_program({kQuorvane, "read", "--image", image.path().string(), "--events"});
  ASSERT_EQ(run.status, 0) << run.err;

  testing::RecordingEmitter events;
  const auto locator = commands::make_game_locator(image.path());
  const auto result = commands::read_players(*locator, events);
  ASSERT_TRUE(result);
  // The lines to expect are built from the events of the read in this process, each in its wire
  // form, with the result last. That order is what a reader of the stream relies on: the last line
  // is the result.
  std::vector<std::string> expected;
  for (const auto& e : events.events) expected.push_back(protocol::event_line(e.name, e.payload));
  expected.push_back(*result);

  const auto lines = lines_of(run.out);
  // This stops the test on a wrong count, so the indexing from the end below stays in range.
  ASSERT_EQ(lines.size(), expected.size());
  EXPECT_TRUE(lines == expected);
  // The literal lines fix the wire form itself, which the comparison above takes from event_line
  // on trust.
  EXPECT_EQ(lines.front(), R"({"event":"read-progress","payload":{"phase":"scanning","done":0,"total":0}})");
  // The result is the last line, so the closing event is the one before it.
  EXPECT_EQ(lines[lines.size() - 2], R"({"event":"read-done","payload":null})");
  // Progress steps by 512 elements and batches by 1000 players. Player 1000 falls in the second
  // step (513 to 1024), so its batch comes before "reading 1024/1500"; the 500 left over follow
  // the last progress.
  EXPECT_EQ(testing::summarise(events.events),
            (std::vector<std::string>{"scanning 0/0", "reading 512/1500", "batch 1000", "reading 1024/1500", "reading 1500/1500",
                                      "batch 500", "done"}));
}

// An image whose array region ends just after the last element's anchor: the search walks onto
// that element, but its read window runs past the region and cannot be read.
std::vector<std::uint8_t> image_with_a_cut_last_element(std::uint64_t count) {
  testing::FakeMemory whole;
  const auto array = testing::place_players(whole, {.count = count, .first_index = 101});
  testing::FakeMemory cut;
  // The last element sits at position count - 1. Ending 12 bytes after its anchor keeps the anchor
  // readable and cuts off what follows it.
  const std::uint64_t end = array.anchor(count - 1) + 12;
  // The copy keeps the same base, so the other elements stay at their addresses and only the tail
  // is lost.
  cut.add_region(testing::kArrayRegionBase, end - testing::kArrayRegionBase) =
      *whole.read(testing::kArrayRegionBase, end - testing::kArrayRegionBase);
  for (const auto& region : whole.regions()) {
    // The remaining regions are copied whole, at the same addresses, so that pointers from the
    // elements still lead to their data.
    if (region.base != testing::kArrayRegionBase) cut.add_region(region.base, region.size) = *whole.read(region.base, region.size);
  }
  return testing::image_of(cut);
}

TEST(ReadCommand, ElementsThatCouldNotBeReadAreOneLineOnStandardErrorAndTwoKeysInTheResult) {
  const fixtures::TempFile image(image_with_a_cut_last_element(1200));
  testing::RecordingEmitter events;
  const auto locator = commands::make_game_locator(image.path());
  const auto expected = commands::read_players(*locator, events);
  ASSERT_TRUE(expected) << expected.error();
  // 1199 players and 1 unread element make up the 1200 elements found. On failure only the last 60
  // characters are shown, enough to see these keys.
  EXPECT_TRUE(expected->ends_with(R"("count":1199,"unread":1,"elements":1200})")) << expected->substr(expected->size() - 60);
  for (const bool with_events : {false, true}) {
    std::vector<std::string> argv{kQuorvane, "read", "--image", image.path().string()};
    if (with_events) argv.push_back("--events");
    const auto run = testing::run_program(argv);
    ASSERT_EQ(run.status, 0) << run.err;
    // A partial read is still a success: the status stays 0 and the notice keeps off standard
    // output, where it would break the JSON.
    EXPECT_EQ(run.err, "1 of 1200 elements could not be read; the list may be incomplete\n");
    // With --events the result follows other lines, so the line feed before it proves that it
    // starts its own line; without them it is the whole output.
    EXPECT_TRUE(run.out.ends_with("\n" + *expected + "\n") || run.out == *expected + "\n") << "the result is its last line";
  }
}

TEST(ReadCommand, AnImageThatCannotBeUsedFailsWithItsProblemOnStandardError) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* problem;
  };
  // An image without regions is otherwise well formed, so changing this one byte makes the version
  // the reason for the refusal.
  std::vector<std::uint8_t> bad_version = fixtures::image_bytes({});
  bad_version[8] = 2;
  // Each case stops at a different check. The first has 32 bytes, so it is refused for its content
  // and not for its length, as the two-byte one is; the last is well formed but empty.
  const Case cases[] = {
      {"not an image", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                        0, 0, 0, 0, 0, 0, 0, 0},
       "magic"},
      {"too short", {'Q', 'V'}, "short"},
      {"version 2", bad_version, "version"},
      {"no regions", fixtures::image_bytes({}), "holds no memory regions"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fixtures::TempFile image(c.bytes);
    for (const bool with_events : {false, true}) {
      std::vector<std::string> argv{kQuorvane, "read", "--image", image.path().string()};
      if (with_events) argv.push_back("--events");
      const auto run = testing::run_program(argv);
      EXPECT_EQ(run.status, 1);
      EXPECT_NE(run.err.find(image.path().string()), std::string::npos) << run.err;
      EXPECT_NE(run.err.find(c.problem), std::string::npos) << run.err;
      EXPECT_EQ(run.err.back(), '\n');
      // The scanning event goes out before the image is opened, so with --events one line appears
      // even when the read fails. Without the flag standard output stays empty.
      EXPECT_EQ(run.out, with_events ? R"({"event":"read-progress","payload":{"phase":"scanning","done":0,"total":0}})"
                                       "\n"
                                     : "");
    }
  }

  const auto missing = testing::run_program({kQuorvane, "read", "--image", "/nonexistent/players.qvmem"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("/nonexistent/players.qvmem"), std::string::npos) << missing.err;
  EXPECT_EQ(missing.out, "");
}

// Every word the command line does not know is refused in one line that names it, with exit 2.
TEST(CommandLine, WrongWordsAreOneLineUsageErrorsThatNameThem) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // Errors in the first words point to the general help, errors after a known command to that
  // command's help. The numbers lie one past their limits: 65536 for a port, 4294967296 for a uid.
  // The -1 after --pid is taken as its value and not as another option.
  const Case cases[] = {
      {{"read", "--bogus"}, "quorvane read: unknown option “--bogus” (see “quorvane help read”)"},
      {{"read", "--image"}, "quorvane read: --image needs a file (see “quorvane help read”)"},
      {{"read", "--image="}, "quorvane read: --image needs a file (see “quorvane help read”)"},
      {{"--version", "extra"}, "quorvane: unexpected argument “extra” after “--version” (see “quorvane --help”)"},
      {{"--bogus"}, "quorvane: unknown option “--bogus” (see “quorvane --help”)"},
      {{"bogus"}, "quorvane: unknown command “bogus” (see “quorvane --help”)"},
      {{"history", "--top", "5"}, "quorvane history: --top goes with “history diff A B” (see “quorvane help history”)"},
      {{"history", "player", "4294967296"},
       "quorvane history: “4294967296” is not a player's uid (a whole number from 0 to 4294967295) (see “quorvane help history”)"},
      {{"history", "forget", "x1"},
       "quorvane history: “x1” is not a read id (the numbers “quorvane history” lists) (see “quorvane help history”)"},
      {{"history", "--verbose"}, "quorvane history: unknown option “--verbose” (see “quorvane help history”)"},
      {{"serve", "--port", "65536"}, "quorvane serve: --port takes a number from 0 to 65535, not “65536” (see “quorvane help serve”)"},
      {{"dump", "--pid", "-1", "-o", "x"}, "quorvane dump: “-1” is not a process id (see “quorvane help dump”)"},
      {{"help", "bogus"}, "quorvane help: there is no command “bogus” (see “quorvane help help”)"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv{kQuorvane};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    const auto run = testing::run_program(argv);
    // Exit 2 means the command line was wrong; a command that was understood but failed exits with
    // 1.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, std::string(c.says) + "\n");
    EXPECT_EQ(run.out, "");
  }
}

TEST(CommandLine, HelpListsTheCommandsAndEachCommandsOptions) {
  for (const char* flag : {"--help", "-h", "help"}) {
    const auto run = testing::run_program({kQuorvane, flag});
    EXPECT_EQ(run.status, 0) << run.err;
    for (const char* word : {"read", "serve", "status", "detect", "dump", "update", "history", "doctor", "Exit status"}) {
      EXPECT_NE(run.out.find(word), std::string::npos) << flag << ": " << word;
    }
  }
  // The first element spells out its type because the element type of a braced list cannot be
  // deduced from bare inner braces.
  for (const auto& argv : {std::vector<std::string>{kQuorvane, "help", "read"}, {kQuorvane, "read", "--help"}, {kQuorvane, "read", "-h"}}) {
    const auto run = testing::run_program(argv);
    EXPECT_EQ(run.status, 0) << run.err;
    // rfind with position 0 can match only at the very start, so this checks that the help begins
    // with the usage line.
    EXPECT_EQ(run.out.rfind("usage: quorvane read [--image FILE] [--events] [--record-history]\n", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("--record-history   keep a read of an image"), std::string::npos) << run.out;
  }
}

// A read id of the full range is an id: the history answers that it has no such read, exit 1.
TEST(CommandLine, NumbersAreAcceptedInTheirFullRange) {
  // A fresh data directory means an empty history, so both answers below are known. The variable
  // has to be set before the child processes start and is removed afterwards, so that later tests
  // in this process do not inherit it.
  const testing::TempDir data;
  ::setenv("QUORVANE_DATA_DIR", data.path().c_str(), 1);
  // This is 2^63 - 1, the largest signed 64-bit number.
  const auto forget = testing::run_program({kQuorvane, "history", "forget", "9223372036854775807"});
  // This is 2^32 - 1; one more is refused as a usage error in the table above.
  const auto player = testing::run_program({kQuorvane, "history", "player", "4294967295"});
  ::unsetenv("QUORVANE_DATA_DIR");
  EXPECT_EQ(forget.status, 1);
  EXPECT_EQ(forget.err, "There is no read 9223372036854775807 in the history.\n");
  // Asking about a player with no stored read is a question with an empty answer, so it succeeds,
  // while forgetting a read that does not exist fails.
  EXPECT_EQ(player.status, 0) << player.err;
  EXPECT_EQ(player.out, "No stored read holds player 4294967295.\n");
}

}  // namespace
}  // namespace quorvane::cli
