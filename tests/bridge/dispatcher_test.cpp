/*
 * Tests how commands are dispatched by name. An unknown name is refused with false; a known one is
 * accepted and settles its responder, on the calling thread for reader_status and detect_fm, or
 * from a pool thread for read_players. The reads work on memory image files written by the tests;
 * answers arrive through futures and events through a locked recorder. Joining the pool waits for
 * its workers, after which no more events can arrive.
 */
#include "bridge/dispatcher.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <future>
#include <latch>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/image_writer.hpp"
#include "support/memory_fixture.hpp"
#include "support/memory_image.hpp"
#include "support/player_array.hpp"
#include "support/promise_responder.hpp"
#include "support/recording_emitter.hpp"
#include "support/temp_dir.hpp"

namespace quorvane::bridge {
namespace {

using Events = std::vector<std::string>;

using testing::Outcome;
using testing::PromiseResponder;

// Events may come from a pool thread; this keeps them in order behind a lock.
class LockedEmitter final : public protocol::EventEmitter {
 public:
  void emit(std::string_view event, std::string_view payload) noexcept override {
    std::lock_guard lock(mutex_);
    inner_.emit(event, payload);
  }
  // Returns a copy made under the lock, so a test can go through it while a worker is still
  // emitting.
  std::vector<testing::EmittedEvent> events() {
    std::lock_guard lock(mutex_);
    return inner_.events;
  }

 private:
  std::mutex mutex_;
  testing::RecordingEmitter inner_;
};

// The pool and the emitter are declared before the dispatcher because its construction uses them.
// The destructor body joins the pool while all members still exist, so no queued read outlives the
// dispatcher. Tests may join earlier themselves; joining again is harmless.
struct Harness {
  explicit Harness(DispatcherOptions options = {}) : dispatcher(pool, emitter, std::move(options)) {}
  ~Harness() { pool.join(); }

  boost::asio::thread_pool pool{2};
  std::shared_ptr<LockedEmitter> emitter = std::make_shared<LockedEmitter>();
  Dispatcher dispatcher;
};

// Dispatches and waits for the answer.
Outcome call(Dispatcher& dispatcher, std::string_view command, std::string_view args = "{}") {
  // The command must be one the dispatcher accepts: get() below waits until the responder is
  // settled, which a refused command never does.
  auto responder = std::make_shared<PromiseResponder>();
  auto outcome = responder->outcome();
  EXPECT_TRUE(dispatcher.dispatch(command, responder, args)) << command;
  return outcome.get();
}

// Near misses in case, spacing, separators and a trailing newline show that names are matched
// exactly. A refused call leaves its responder unsettled.
TEST(Dispatcher, OtherNamesAreNotCommandsAndTouchNothing) {
  Harness harness;
  for (const std::string_view name : {"", "Read_players", "read_players ", "readPlayers", "reader-status",
                                      "DETECT_FM", "detect_fm\n", "connect"}) {
    auto responder = std::make_shared<PromiseResponder>();
    EXPECT_FALSE(harness.dispatcher.dispatch(name, responder)) << name;
    EXPECT_EQ(responder->settled(), 0) << name;
  }
  // Any work queued by mistake would have run by the time this returns, so the check for no events
  // is conclusive.
  harness.pool.join();
  EXPECT_TRUE(harness.emitter->events().empty());
}

// With an image configured, the reader reports itself as running under the test's own pid, even
// though the image holds no players.
TEST(Dispatcher, ReaderStatusAnswersBeforeDispatchReturnsWithPidFirst) {
  testing::FakeMemory memory;
  testing::TempDir dir;
  const auto image = dir.path() / "empty.qvmem";
  fixtures::write_file(image, testing::image_of(memory));
  Harness harness(DispatcherOptions{image});
  auto responder = std::make_shared<PromiseResponder>();
  ASSERT_TRUE(harness.dispatcher.dispatch("reader_status", responder));
  // Checked before the future is touched: the answer has to be there when dispatch returns, not
  // merely soon after.
  ASSERT_EQ(responder->settled(), 1);
  const auto outcome = responder->outcome().get();
  EXPECT_TRUE(outcome.resolved);
  EXPECT_EQ(outcome.thread, std::this_thread::get_id());
  EXPECT_EQ(outcome.text, "{\"pid\":" + std::to_string(::getpid()) + ",\"running\":true}");
}

// Without an image the answer depends on what runs on the machine, so both forms are accepted: a
// positive pid with true, or null with false. A mix of the two fails.
TEST(Dispatcher, ReaderStatusOfTheProcessHasTheSameShape) {
  Harness harness;
  const auto outcome = call(harness.dispatcher, "reader_status");
  EXPECT_TRUE(outcome.resolved);
  EXPECT_TRUE(std::regex_match(outcome.text, std::regex(R"(\{"pid":([1-9][0-9]*,"running":true|null,"running":false)\})")))
      << outcome.text;
}

// detect_fm looks below HOME; pointed at a temporary folder, the answer is known.
class DetectUnderHome : public ::testing::Test {
 protected:
  testing::TempHome home_;
};

TEST_F(DetectUnderHome, NotFoundHasNullPathsInKeyOrder) {
  Harness harness;
  const auto outcome = call(harness.dispatcher, "detect_fm");
  EXPECT_TRUE(outcome.resolved);
  // Detection runs inside dispatch on the caller's thread, not on the pool.
  EXPECT_EQ(outcome.thread, std::this_thread::get_id());
  EXPECT_EQ(outcome.text, R"({"exePath":null,"found":false,"installDir":null})");
}

TEST_F(DetectUnderHome, FoundGivesBothPathsEscapedInKeyOrder) {
  // A library named in Steam's list whose folder name needs escaping in JSON: a backslash (written
  // doubled in the list) and a tab, plus a character beyond ASCII that is written as itself.
  const std::string library = home_.path().string() + "/Games\\B\t\xC3\xA9";
  home_.write(".steam/steam/steamapps/libraryfolders.vdf",
              "\"libraryfolders\"\n{\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + home_.path().string() +
                  "/Games\\\\B\t\xC3\xA9\"\n\t}\n}\n");
  home_.write(std::filesystem::path(library) / "steamapps/common/Football Manager 26/fm.exe", "MZ");
  Harness harness;
  const auto outcome = call(harness.dispatcher, "detect_fm");
  // The expected text is the JSON form: the single backslash in the folder name appears doubled,
  // the tab becomes \t, and the two bytes of the accented letter stay as they are.
  const auto dir = home_.path().string() + "/Games\\\\B\\t\xC3\xA9/steamapps/common/Football Manager 26";
  EXPECT_EQ(outcome.text, "{\"exePath\":\"" + dir + "/fm.exe\",\"found\":true,\"installDir\":\"" + dir + "\"}");
}

TEST_F(DetectUnderHome, FolderNamesThatAreNotUtf8GetReplacementCharacters) {
  // The byte 0xFF can occur in a Linux file name but never in UTF-8. The file is still found under
  // its real name, and only the answer carries U+FFFD (EF BF BD) in its place.
  home_.set_home(home_.path() / "h\xFF");
  home_.write("h\xFF/.local/share/Steam/steamapps/common/Football Manager 26/fm.exe", "MZ");
  Harness harness;
  const auto outcome = call(harness.dispatcher, "detect_fm");
  const auto dir = home_.path().string() + "/h\xEF\xBF\xBD/.local/share/Steam/steamapps/common/Football Manager 26";
  EXPECT_EQ(outcome.text, "{\"exePath\":\"" + dir + "/fm.exe\",\"found\":true,\"installDir\":\"" + dir + "\"}");
}

// read_players through the dispatcher and a real pool, over an image of `count` players.
struct PoolRead {
  Outcome outcome;
  Events events;
};

// A count of zero places no players and gives an image without any.
PoolRead read_image_of(std::uint64_t count) {
  testing::FakeMemory memory;
  if (count > 0) testing::place_players(memory, {.count = count, .first_index = 100});
  // Declared before the harness and so destroyed after it: the image stays on disk until the pool
  // has been joined.
  testing::TempDir dir;
  const auto image = dir.path() / "players.qvmem";
  fixtures::write_file(image, testing::image_of(memory));
  Harness harness(DispatcherOptions{image});
  auto outcome = call(harness.dispatcher, "read_players");
  // The answer alone does not prove that the worker has finished; joining first makes the list of
  // events complete.
  harness.pool.join();
  return {std::move(outcome), testing::summarise(harness.emitter->events())};
}

// What a read emits and answers is read_players' to test; here only that the command reaches it
// and is answered from a pool thread.
TEST(DispatcherReadPlayers, RunsTheReadOnAPoolThread) {
  const auto read = read_image_of(1500);
  ASSERT_TRUE(read.outcome.resolved) << read.outcome.text;
  EXPECT_NE(read.outcome.thread, std::this_thread::get_id());
  EXPECT_EQ(nlohmann::json::parse(read.outcome.text)["count"], 1500);
  ASSERT_FALSE(read.events.empty());
  EXPECT_EQ(read.events.front(), "scanning 0/0");
  EXPECT_EQ(read.events.back(), "done");
}

// A memory image of 40 players in dir.
std::filesystem::path forty_players(const testing::TempDir& dir) {
  // The folder belongs to the caller, who has to keep it until the reads of the image are over.
  testing::FakeMemory memory;
  testing::place_players(memory, {.count = 40});
  const auto image = dir.path() / "players.qvmem";
  fixtures::write_file(image, testing::image_of(memory));
  return image;
}

TEST(DispatcherReadPlayers, ReturnsAtOnceAndAnswersFromThePool) {
  testing::TempDir dir;
  const auto image = forty_players(dir);
  boost::asio::thread_pool pool(1);
  std::latch release(1);
  boost::asio::post(pool, [&] { release.wait(); });  // the only worker is busy
  {
    // The dispatcher is destroyed at the end of this block, before the pool is joined, so the
    // worker may still be finishing its task at that point.
    Dispatcher dispatcher(pool, std::make_shared<LockedEmitter>(), DispatcherOptions{image});
    auto responder = std::make_shared<PromiseResponder>();
    auto outcome = responder->outcome();
    ASSERT_TRUE(dispatcher.dispatch("read_players", responder));
    // The only worker is blocked, so an answer here would mean that the read ran on the calling
    // thread.
    EXPECT_EQ(responder->settled(), 0);  // queued, not run
    release.count_down();
    const auto answer = outcome.get();
    EXPECT_TRUE(answer.resolved);
    EXPECT_EQ(nlohmann::json::parse(answer.text)["count"], 40);
  }
  pool.join();
}

TEST(DispatcherReadPlayers, CallersDuringAReadShareItAndALaterCallerStartsANewOne) {
  testing::TempDir dir;
  const auto image = forty_players(dir);
  boost::asio::thread_pool pool(2);
  auto emitter = std::make_shared<LockedEmitter>();
  Dispatcher dispatcher(pool, emitter, DispatcherOptions{image});
  std::latch release(1);
  // Both workers are held, so the three calls arrive while the first read waits to run.
  for (int worker = 0; worker < 2; ++worker) boost::asio::post(pool, [&] { release.wait(); });
  // With a free worker the first read could finish between two calls, and the later call would
  // then start a read of its own.
  std::vector<std::shared_ptr<PromiseResponder>> callers;
  std::vector<std::future<Outcome>> outcomes;
  for (int i = 0; i < 3; ++i) {
    callers.push_back(std::make_shared<PromiseResponder>());
    outcomes.push_back(callers.back()->outcome());
    ASSERT_TRUE(dispatcher.dispatch("read_players", callers.back()));
  }
  release.count_down();
  std::vector<std::string> answers;
  for (auto& outcome : outcomes) {
    const auto answer = outcome.get();
    ASSERT_TRUE(answer.resolved) << answer.text;
    answers.push_back(answer.text);
  }
  EXPECT_EQ(answers[0], answers[1]);
  EXPECT_EQ(answers[0], answers[2]);
  EXPECT_EQ(nlohmann::json::parse(answers[0])["count"], 40);
  // The pool is not joined yet, so these counts rely on "done" being emitted before the callers
  // are answered. Three equal answers with a single "scanning 0/0" show that one read served them
  // all.
  const auto summary = testing::summarise(emitter->events());
  EXPECT_EQ(std::count(summary.begin(), summary.end(), "scanning 0/0"), 1);
  EXPECT_EQ(std::count(summary.begin(), summary.end(), "done"), 1);

  // All earlier callers have their answers by now, so there is no read left to join and this call
  // starts the second one.
  EXPECT_TRUE(call(dispatcher, "read_players").resolved);
  pool.join();
  const auto after = testing::summarise(emitter->events());
  EXPECT_EQ(std::count(after.begin(), after.end(), "scanning 0/0"), 2);
}

// A page that keeps the batches and starts the read gets the result without its players; a page
// whose call joins a read under way gets them in full, as does one that did not ask.
TEST(DispatcherReadPlayers, TheStreamedFormGoesOnlyToTheCallerThatStartedTheRead) {
  testing::TempDir dir;
  const auto image = forty_players(dir);
  boost::asio::thread_pool pool(2);
  Dispatcher dispatcher(pool, std::make_shared<LockedEmitter>(), DispatcherOptions{image});
  std::latch release(1);
  for (int worker = 0; worker < 2; ++worker) boost::asio::post(pool, [&] { release.wait(); });
  // The order matters: the first call starts the read, the second asks for the streamed form but
  // joins too late to get it, and the third does not ask.
  const std::vector<std::string_view> args{R"({"players":"streamed"})", R"({"players":"streamed"})", "{}"};
  std::vector<std::future<Outcome>> outcomes;
  for (const auto arg : args) {
    auto responder = std::make_shared<PromiseResponder>();
    outcomes.push_back(responder->outcome());
    ASSERT_TRUE(dispatcher.dispatch("read_players", responder, arg));
  }
  release.count_down();
  std::vector<std::string> answers;
  for (auto& outcome : outcomes) answers.push_back(outcome.get().text);
  // The marker string takes the place of the player array, while count still gives the full 40.
  EXPECT_EQ(answers[0], R"({"players":"streamed","provenance":"approx","currency":"GBP","count":40})");
  EXPECT_EQ(answers[1], answers[2]);
  EXPECT_EQ(nlohmann::json::parse(answers[1])["players"].size(), 40u);

  // Each call waits for its answer, so each starts a read of its own and its argument alone
  // decides the form. Only an object whose "players" is exactly the string "streamed" selects it;
  // another word, an array holding that word, a missing key or a non-object argument gives the
  // full array.
  for (const auto& [arg, streamed] : std::vector<std::pair<std::string_view, bool>>{
           {R"({"players":"streamed"})", true}, {R"({"players":"all"})", false}, {R"({"players":["streamed"]})", false},
           {"{}", false}, {"[]", false}}) {
    const auto answer = call(dispatcher, "read_players", arg);
    EXPECT_EQ(nlohmann::json::parse(answer.text)["players"].is_string(), streamed) << arg;
  }
  pool.join();
}

// A failed read still settles the responder, as a rejection whose text names the file.
TEST(DispatcherReadPlayers, AMissingImageFailsTheCommandWithTheReadersText) {
  testing::TempDir dir;
  Harness harness(DispatcherOptions{dir.path() / "missing.qvmem"});
  const auto outcome = call(harness.dispatcher, "read_players");
  EXPECT_FALSE(outcome.resolved);
  EXPECT_NE(outcome.text.find("missing.qvmem"), std::string::npos) << outcome.text;
  harness.pool.join();
  // The first progress event goes out even though the image is missing, and a read that fails
  // never emits "done".
  EXPECT_EQ(testing::summarise(harness.emitter->events()), Events{"scanning 0/0"});
}

}  // namespace
}  // namespace quorvane::bridge
