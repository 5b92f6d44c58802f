// The real program on real images: reads kept with --record-history, and the history command line.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "commands/history.hpp"
#include "history/store.hpp"
#include "protocol/wire.hpp"
#include "support/subprocess.hpp"
#include "support/temp_dir.hpp"

namespace quorvane::cli {
using history::Store;
namespace {

const std::string kQuorvane = std::string(QUORVANE_BINARY_DIR) + "/quorvane";
const std::string kMkimage = std::string(QUORVANE_BINARY_DIR) + "/quorvane-mkimage";

// Reads in binary so that comparisons are exact. A file that cannot be opened gives an empty
// string, not an error.
std::string bytes_of(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The two images are made once and shared by the tests, which only read them. Each test gets a
// data folder of its own, so each starts without a history. The folder is passed through the
// environment, which reaches both the programs started here and the commands called inside this
// process.
struct HistoryCli : ::testing::Test {
  static inline testing::TempDir* dir = nullptr;
  static void SetUpTestSuite() {
    dir = new testing::TempDir();
    // One seed; the second image is the same save after some players developed.
    for (const auto& [name, extra] : {std::pair{"before.qvmem", ""}, std::pair{"after.qvmem", "37"}}) {
      // Both images come from the same seed and year, so their players can be matched by uid. A
      // non-empty extra adds the develop option: after.qvmem gets "--develop 37", before.qvmem
      // gets nothing.
      std::vector<std::string> argv{kMkimage, "--players", "4000", "--seed", "909", "--year", "2027", "-o",
                                    (dir->path() / name).string()};
      if (*extra) argv.insert(argv.end(), {"--develop", extra});
      ASSERT_EQ(testing::run_program(argv).status, 0);
    }
  }
  // The folder is held by pointer so that it can be removed here, when the last test of the suite
  // is done, and not at some point during program exit.
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }

  testing::TempDir data;
  void SetUp() override { ::setenv("QUORVANE_DATA_DIR", data.path().c_str(), 1); }
  void TearDown() override { ::unsetenv("QUORVANE_DATA_DIR"); }

  testing::ProgramResult read(const char* image, bool record) {
    std::vector<std::string> argv{kQuorvane, "read", "--image", (dir->path() / image).string()};
    if (record) argv.push_back("--record-history");
    return testing::run_program(argv);
  }
  testing::ProgramResult history(std::vector<std::string> args) {
    args.insert(args.begin(), {kQuorvane, "history"});
    return testing::run_program(args);
  }
};

TEST_F(HistoryCli, TwoRecordedReadsOfAChangingImageGiveExactlyTheirChanges) {
  // This read is the baseline twice over: it must leave the history empty, and its output must
  // equal that of the recorded read of the same image, so recording does not alter what is
  // printed.
  const auto unrecorded = read("before.qvmem", false);
  ASSERT_EQ(unrecorded.status, 0) << unrecorded.err;
  EXPECT_EQ(history({"--json"}).out, "[]\n") << "image reads are kept only when asked";

  const auto before = read("before.qvmem", true);
  const auto after = read("after.qvmem", true);
  ASSERT_EQ(before.status, 0) << before.err;
  ASSERT_EQ(after.status, 0) << after.err;
  EXPECT_EQ(before.out, unrecorded.out);

  const auto list = history({"--json"});
  ASSERT_EQ(list.status, 0) << list.err;
  const auto reads = nlohmann::json::parse(list.out);
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_EQ(reads[0]["saveKey"], reads[1]["saveKey"]);
  EXPECT_EQ(reads[0]["year"], 2027);
  // The list has the newest read first, so the earlier one is at index 1. With ids 1 and 2,
  // reads[0] holds 2, giving from 1 and to 2.
  const auto from = reads[1]["id"].get<std::int64_t>();
  const auto to = reads[0]["id"].get<std::int64_t>();

  // Each stored read rebuilds into the very result the read printed.
  {
    // The store lives in a block of its own so that its connection is closed before the commands
    // below, one of which writes to the same file.
    auto store = Store::open(data.path() / "history.sqlite");
    ASSERT_TRUE(store.has_value()) << store.error();
    for (const auto& [id, printed] : {std::pair{from, &before.out}, std::pair{to, &after.out}}) {
      const auto players = store->rebuild(id);
      ASSERT_TRUE(players.has_value()) << players.error();
      // The program ends its output with a newline that to_json does not give, so one is added
      // before comparing.
      EXPECT_EQ(protocol::to_json(protocol::ReadResult{*players}) + "\n", *printed) << "read " << id;
    }
  }

  // The players whose ability or attributes differ between the two printed results.
  const auto before_json = nlohmann::json::parse(before.out);
  const auto after_json = nlohmann::json::parse(after.out);
  // The earlier players are indexed by uid, so the comparison does not depend on the order in
  // which the two reads list them.
  std::map<std::uint32_t, nlohmann::json> then;
  for (const auto& p : before_json["players"]) then[p["uid"].get<std::uint32_t>()] = p;
  std::set<std::uint32_t> expected;
  for (const auto& p : after_json["players"]) {
    // at() throws for a uid missing from the earlier read, so a player who appears only in the
    // second image ends the test at once.
    const auto& old = then.at(p["uid"].get<std::uint32_t>());
    // A changed value counts as well, even where ability and attributes are the same.
    if (old["ca"] != p["ca"] || old["attrs"] != p["attrs"] || old["value"] != p["value"]) {
      expected.insert(p["uid"].get<std::uint32_t>());
    }
  }
  // Without enough real changes, the comparison of the two sets could pass while proving little.
  ASSERT_GT(expected.size(), 50u);

  const auto diff = history({"diff", std::to_string(from), std::to_string(to), "--json"});
  ASSERT_EQ(diff.status, 0) << diff.err;
  const auto parsed = nlohmann::json::parse(diff.out);
  std::set<std::uint32_t> changed;
  for (const auto& p : parsed["changed"]) changed.insert(p["uid"].get<std::uint32_t>());
  // Comparing whole sets catches both a change that was missed and a player reported without one.
  EXPECT_EQ(changed, expected);
  EXPECT_TRUE(parsed["appeared"].empty());
  EXPECT_TRUE(parsed["left"].empty());

  // The command line prints the bridge's answer byte for byte.
  const std::string args = R"({"from":)" + std::to_string(from) + R"(,"to":)" + std::to_string(to) + "}";
  // The same command runs here inside the test process and finds the same history through the data
  // folder variable. Only the final newline is added by the command line.
  EXPECT_EQ(diff.out, *commands::run_history_command(commands::kHistoryDiff, args) + "\n");
  EXPECT_EQ(list.out, *commands::run_history_command(commands::kHistoryList, "{}") + "\n");
  const auto uid = parsed["changed"][0]["uid"].get<std::uint32_t>();
  const auto player = history({"player", std::to_string(uid), "--json"});
  EXPECT_EQ(player.out, *commands::run_history_command(commands::kHistoryPlayer, R"({"uid":)" + std::to_string(uid) + "}") + "\n");
  EXPECT_EQ(nlohmann::json::parse(player.out)["series"].size(), 2u);

  // The friendly forms.
  const auto table = history({"diff", std::to_string(from), std::to_string(to), "--top", "3"});
  EXPECT_EQ(table.status, 0);
  // The summary counts all the changes, although --top 3 limits the players shown below it.
  EXPECT_NE(table.out.find("Read " + std::to_string(from) + " → read " + std::to_string(to) + ": " +
                           std::to_string(expected.size()) + " changed, 0 appeared, 0 left"),
            std::string::npos)
      << table.out;
  EXPECT_NE(table.out.find("(the 3 largest changes of ability either way)"), std::string::npos) << table.out;

  const auto forget = history({"forget", std::to_string(from)});
  EXPECT_EQ(forget.status, 0) << forget.err;
  EXPECT_EQ(forget.out, "Read " + std::to_string(from) + " is forgotten.\n");
  EXPECT_EQ(nlohmann::json::parse(history({"--json"}).out).size(), 1u);
  // Forgetting the same read again is an error with status 1 and a message on the error stream,
  // not a silent success.
  const auto again = history({"forget", std::to_string(from)});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err, "There is no read " + std::to_string(from) + " in the history.\n");
}

TEST_F(HistoryCli, ADamagedHistoryIsMovedAsideAndTheReadKeptInANewOne) {
  ASSERT_EQ(read("before.qvmem", true).status, 0);
  const auto file = data.path() / "history.sqlite";
  // Half of the file keeps the SQLite header at its start but loses later pages, so it still looks
  // like a database and the damage has to be found by a check of its contents.
  std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
  // The copy is taken after the cut, because these are the bytes the file moved aside must still
  // hold.
  const auto damaged = bytes_of(file);

  const auto result = read("after.qvmem", true);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out.rfind(R"({"players":[{)", 0), 0u);
  // The test stops at the prefix of the new name, because the rest of it is not fixed.
  EXPECT_NE(result.err.find("The history database " + file.string() + " is damaged (SQLite's integrity check failed): it "
                            "was moved aside to " + (data.path() / "history-damaged-").string()),
            std::string::npos)
      << result.err;
  EXPECT_EQ(result.err.find("delete"), std::string::npos) << result.err;
  std::size_t aside = 0;
  // There must be exactly one file moved aside, identical to the damaged one. A second would mean
  // that the new history was taken for damaged too.
  for (const auto& entry : std::filesystem::directory_iterator(data.path())) {
    if (entry.path().filename().string().starts_with("history-damaged-")) {
      ++aside;
      EXPECT_EQ(bytes_of(entry.path()), damaged);
    }
  }
  EXPECT_EQ(aside, 1u);

  const auto list = history({"--json"});
  EXPECT_EQ(list.status, 0) << list.err;
  // The new history holds just the read that found the damage; nothing is carried over from the
  // old file.
  EXPECT_EQ(nlohmann::json::parse(list.out).size(), 1u);
}

// Looking at the history never makes one, nor changes the file that is there.
TEST_F(HistoryCli, ViewingNeverCreatesOrChangesTheFile) {
  // This folder is named but never made. The commands must answer as for an empty history, and
  // asking must not create the folder, let alone a database in it.
  const auto folder = data.path() / "not yet";
  ::setenv("QUORVANE_DATA_DIR", folder.c_str(), 1);
  EXPECT_EQ(history({"player", "1"}).out, "No stored read holds player 1.\n");
  EXPECT_EQ(history({"--json"}).out, "[]\n");
  EXPECT_EQ(history({"forget", "3"}).err, "There is no read 3 in the history.\n");
  EXPECT_FALSE(std::filesystem::exists(folder));

  ::setenv("QUORVANE_DATA_DIR", data.path().c_str(), 1);
  ASSERT_EQ(read("before.qvmem", true).status, 0);
  const auto file = data.path() / "history.sqlite";
  const auto kept = bytes_of(file);
  // The empty list is the plain history command, and the diff compares read 1 with itself. Id 1
  // exists because a new database has just stored its first read. The bytes are compared after
  // each command, so a change shows at the command that made it.
  for (const auto& args : {std::vector<std::string>{}, {"--json"}, {"player", "1"}, {"diff", "1", "1"}}) {
    EXPECT_EQ(history(args).status, 0);
    EXPECT_EQ(bytes_of(file), kept);
  }
}

// A history this user cannot write: the read succeeds and says so; viewing works.
TEST_F(HistoryCli, AReadOnlyHistoryIsSaidAndTheReadSucceeds) {
  ASSERT_EQ(read("before.qvmem", true).status, 0);
  const auto file = data.path() / "history.sqlite";
  // Root writes anything: as root, the program runs as nobody (the folders made readable to it).
  const bool root = ::geteuid() == 0;
  std::vector<std::string> as_user;
  if (root) as_user = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
  // Other users may now list and read these folders but not write in them, which is what the
  // program meets when it runs as nobody. The read and search rights are needed for it to reach
  // the image and the history at all.
  for (const auto& folder : {dir->path(), data.path()}) {
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                             std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                             std::filesystem::perms::others_exec);
  }
  // An ordinary user owns these files, so the write right has to be taken from the owner. The
  // folder loses it as well, since SQLite creates its journal files beside the database.
  if (!root) {
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    std::filesystem::permissions(data.path(), std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
  }
  // The program goes in front of the arguments and then the user switch in front of both, giving
  // "setpriv ... -- quorvane read ...". For an ordinary user as_user is empty and nothing is
  // added.
  const auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), kQuorvane);
    args.insert(args.begin(), as_user.begin(), as_user.end());
    return testing::run_program(args);
  };
  const auto kept = bytes_of(file);

  const auto result = run({"read", "--image", (dir->path() / "after.qvmem").string(), "--record-history"});
  // The folder becomes writable again before the checks, so that an early end of the test still
  // lets the temporary folder be emptied. The file itself stays read-only for an ordinary user,
  // and for nobody both still are, so the commands below meet the same read-only history.
  std::filesystem::permissions(data.path(), std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out.rfind(R"({"players":[{)", 0), 0u);
  EXPECT_NE(result.err.find("The history is read-only: "), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("; this read was not kept."), std::string::npos) << result.err;

  const auto list = run({"history", "--json"});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(nlohmann::json::parse(list.out).size(), 1u);
  // The exit status is not checked, because it depends on whether a game can be read here and not
  // on the history.
  const auto doctor = run({"doctor", "--json"});
  // If the report had no history line, the loop would check nothing and pass; this flag makes that
  // a failure.
  bool reported = false;
  const auto checks = nlohmann::json::parse(doctor.out);
  for (const auto& check : checks["checks"]) {
    if (check["id"] != "history") continue;
    reported = true;
    EXPECT_FALSE(check["ok"].get<bool>());
    EXPECT_EQ(check["detail"].get<std::string>().rfind("The history is read-only: ", 0), 0u) << check["detail"];
  }
  EXPECT_TRUE(reported) << doctor.out << doctor.err;
  // The refused read, the list and the doctor together must leave the file as it was.
  EXPECT_EQ(bytes_of(file), kept);
}

// Another process holds the history's write lock: the read succeeds and says it was not kept;
// viewing does not wait.
TEST_F(HistoryCli, ALockedHistoryIsSaidAndTheReadSucceeds) {
  ASSERT_EQ(read("before.qvmem", true).status, 0);
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open((data.path() / "history.sqlite").c_str(), &holder), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock at once, without waiting for a first change, while other
  // connections can still read. That is why saving is blocked but listing is not.
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(holder);
  ::setenv("QUORVANE_HISTORY_WAIT_MS", "200", 1);
  // The lock is held throughout, so this read can only run out its wait, which is set short to
  // keep the test quick. The list is taken under the same lock, before the rollback releases it.
  const auto result = read("after.qvmem", true);
  const auto list = history({"--json"});
  ::unsetenv("QUORVANE_HISTORY_WAIT_MS");
  sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(holder);

  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out.rfind(R"({"players":[{)", 0), 0u);
  EXPECT_NE(result.err.find("Another Quorvane is saving; this read was not kept"), std::string::npos) << result.err;
  EXPECT_EQ(list.status, 0) << list.err;
  // Just the read made before the lock was taken is stored; the second was printed but not kept.
  EXPECT_EQ(nlohmann::json::parse(list.out).size(), 1u);
}

}  // namespace
}  // namespace quorvane::cli
