/*
 * Runs the history store against real SQLite files in a temporary folder. The tests save made-up
 * reads, then ask for them back by rebuild, diff or series and compare the answers with the
 * records that went in. Small helpers go round the store to count rows, run SQL or take the file's
 * bytes, so that what is on disk is checked or spoilt independently. Many tests close the store
 * before touching the file, because closing the last connection folds SQLite's log back into it.
 * Literal ids such as 1 and 2 rely on each test starting from an empty history.
 */
#include "history/store.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

#include "history/wire.hpp"
#include "players.hpp"
#include "support/temp_dir.hpp"

namespace quorvane::history {
namespace {

using testing::develop;
using testing::make_read;
using testing::TempDir;
using testing::without_pointer;

// A rebuilt read comes in index order and without name pointers, so the expected list is brought
// into that form before the two are compared.
std::vector<reader::PlayerRecord> as_returned(std::vector<reader::PlayerRecord> players) {
  for (auto& p : players) p = without_pointer(std::move(p));
  std::sort(players.begin(), players.end(), [](const auto& a, const auto& b) { return a.index < b.index; });
  return players;
}

// Counts rows straight from the file, past the code under test.
std::int64_t count_rows(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  // Opened read-only, so a wrong path fails here instead of creating an empty database.
  EXPECT_EQ(sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  // Stays -1 when the query gives no row, which no real count can be mistaken for.
  std::int64_t n = -1;
  if (sqlite3_step(stmt) == SQLITE_ROW) n = sqlite3_column_int64(stmt, 0);
  // The statement has to go first: sqlite3_close refuses to close a connection that still has one.
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return n;
}

// GoogleTest builds a new fixture for each test, so each starts with its own empty folder. dir
// must stay declared before file, whose initializer uses it. The data folder does not exist yet;
// opening the store is expected to create it.
struct HistoryTest : ::testing::Test {
  TempDir dir;
  std::filesystem::path file = dir.path() / "data" / "history.sqlite";

  Store open() {
    auto store = Store::open(file);
    // EXPECT is used because ASSERT can only return from a void function, and this one returns the
    // store.
    EXPECT_TRUE(store.has_value()) << (store ? "" : store.error());
    return std::move(*store);
  }
  ReadInfo save(Store& store, const std::vector<reader::PlayerRecord>& players, std::int64_t at) {
    auto info = store.save(players, at);
    EXPECT_TRUE(info.has_value()) << (info ? "" : info.error());
    // The result has two layers: the outer one tells whether saving failed, the inner one whether
    // there was a read to store. An empty read leaves the inner one empty, so this helper is for
    // reads with players.
    EXPECT_TRUE(info->has_value());
    return **info;
  }
  // A fresh history of two reads, then spoilt.
  void spoiled_history(void (*spoil)(const std::filesystem::path&)) {
    // Removing the whole folder also takes away the log and the files an earlier case had moved
    // aside, which would upset the next case's count.
    std::filesystem::remove_all(file.parent_path());
    {
      // The inner block closes the store before the file is spoilt, so both reads are in the main
      // file and no open connection gets in the way.
      auto store = open();
      save(store, make_read(3000, 1), 1);
      save(store, develop(make_read(3000, 1), 3, 2026), 2);
    }
    spoil(file);
  }
  void expect_rebuilds(const Store& store, std::int64_t id, const std::vector<reader::PlayerRecord>& players) {
    const auto rebuilt = store.rebuild(id);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(rebuilt.has_value()) << rebuilt.error();
    const auto expected = as_returned(players);
    ASSERT_EQ(rebuilt->size(), expected.size());
    // Comparing inside EXPECT_TRUE keeps a failure to one short message instead of printing
    // thousands of records.
    EXPECT_TRUE(*rebuilt == expected) << "read " << id << " differs from what the read returned";
  }
};

TEST_F(HistoryTest, StoredReadRebuildsExactlyAsReturned) {
  auto store = open();
  const auto players = make_read(3000, 7);
  const auto info = save(store, players, 1'700'000'000'000);
  EXPECT_EQ(info.count, 3000u);
  EXPECT_EQ(info.year, 2026u);
  // The first read of a save lends its own id to the save as its key.
  EXPECT_EQ(info.save_key, info.id);
  expect_rebuilds(store, info.id, players);

  const auto reads = store.list();
  ASSERT_TRUE(reads.has_value());
  EXPECT_EQ(*reads, std::vector<ReadInfo>{info});
  // Pins the exact field names and their order as well as the values.
  EXPECT_EQ(list_json(*reads), R"([{"id":1,"takenAt":1700000000000,"saveKey":1,"year":2026,"count":3000}])");
  // Saving an empty read is not an error: the call succeeds but returns no read information.
  EXPECT_FALSE(store.save({}, 5)->has_value()) << "an empty read says nothing about any save";
}

TEST_F(HistoryTest, LaterReadsStoreOnlyChangedPlayersAndDiffListsExactlyThose) {
  auto store = open();
  auto first = make_read(2000, 11);
  const auto a = save(store, first, 1000);
  const auto versions_after_first = count_rows(file, "SELECT count(*) FROM versions");
  EXPECT_EQ(versions_after_first, 2000);

  // A season later: every 50th player developed, one left, one arrived, everybody a year older.
  auto second = develop(first, 50, 2027);
  // Position 17 is not a multiple of 50, so the leaver is not one of the developed players. He is
  // removed after develop has run, which keeps the developed positions in step with those of the
  // first read.
  const auto leaver = second[17];
  second.erase(second.begin() + 17);
  auto newcomer = make_read(1, 99, 900'000, 2027)[0];
  second.push_back(newcomer);
  const auto b = save(store, second, 2000);
  EXPECT_EQ(b.save_key, a.save_key);
  EXPECT_EQ(b.year, 2027u);
  // Positions 0, 50 and so on up to 1950 make 40 developed players, and the newcomer adds one. The
  // leaver adds no row, and neither does a player who merely grew a year older.
  EXPECT_EQ(count_rows(file, "SELECT count(*) FROM versions"), 2000 + 40 + 1) << "only changes are stored";
  expect_rebuilds(store, a.id, first);
  expect_rebuilds(store, b.id, second);

  const auto diff = store.diff(a.id, b.id);
  ASSERT_TRUE(diff.has_value()) << diff.error();
  std::set<std::uint32_t> changed;
  for (const auto& p : diff->changed) changed.insert(p.uid);
  std::set<std::uint32_t> expected;
  // Having aged is not a change, so just the developed players are expected here.
  for (std::size_t i = 0; i < first.size(); i += 50) expected.insert(first[i].uid);
  EXPECT_EQ(changed, expected);
  ASSERT_EQ(diff->appeared.size(), 1u);
  EXPECT_EQ(diff->appeared[0].uid, newcomer.uid);
  ASSERT_EQ(diff->left.size(), 1u);
  EXPECT_EQ(diff->left[0].uid, leaver.uid);
  // Compares neighbours, which is enough to prove the whole list runs from the largest rise
  // downwards.
  for (std::size_t i = 1; i < diff->changed.size(); ++i) {
    const auto& x = diff->changed[i - 1];
    const auto& y = diff->changed[i];
    EXPECT_GE(x.ca.after - x.ca.before, y.ca.after - y.ca.before) << "risers first";
  }
  // One player in full: CA, value and the one attribute that moved.
  const auto& p0 = first[0];
  const auto it = std::find_if(diff->changed.begin(), diff->changed.end(), [&](const auto& c) { return c.uid == p0.uid; });
  ASSERT_NE(it, diff->changed.end());
  EXPECT_EQ(it->ca.before, p0.ca);
  // Position 0 gains exactly 1 CA in develop, as 1 + 0 % 7 is 1.
  EXPECT_EQ(it->ca.after, p0.ca + 1);
  EXPECT_EQ(it->value.after - it->value.before, 250'000);
  ASSERT_EQ(it->attributes.size(), 1u);
  EXPECT_EQ(it->attributes[0].name, "Pace");
  EXPECT_EQ(it->attributes[0].change.before, *p0.attrs.get("Pace"));

  // The largest moves either way, and the wire form of one.
  const auto top = store.diff(a.id, b.id, 3);
  ASSERT_TRUE(top.has_value());
  EXPECT_EQ(top->changed.size(), 3u);
  const auto json = diff_json(*top);
  // rfind with position 0 can match only at the very start, so this checks how the text begins.
  EXPECT_EQ(json.rfind(R"({"from":1,"to":2,"changed":[{"uid":)", 0), 0u) << json;
  EXPECT_NE(json.find(R"("attributes":{"Pace":{"before":)"), std::string::npos) << json;

  // The same players a year on with nothing else changed store nothing new.
  const auto c = save(store, develop(second, 0, 2028), 3000);
  EXPECT_EQ(count_rows(file, "SELECT count(*) FROM versions"), 2000 + 40 + 1);
  expect_rebuilds(store, c.id, develop(second, 0, 2028));
  EXPECT_TRUE(store.diff(b.id, c.id)->changed.empty());
}

// One second read to save after a first read of 1000 players, and whether it should join the same
// save. In each case shared and fresh add up to 1000, so shared / 1000 is the overlap.
struct SaveKeyCase {
  const char* what;
  std::size_t shared;      // uids of the first read kept in the second
  std::size_t fresh;       // uids never seen before
  std::uint32_t year;
  bool same_save;
};

TEST_F(HistoryTest, SaveKeyFollowsYearAndUidOverlap) {
  // Two conditions decide: at least half of the players must be shared, and the year must not go
  // back. 500 of 1000 is still enough and 400 is not; a full overlap fails when the year falls
  // from 2026 to 2025, but a jump of two years forward is accepted.
  const SaveKeyCase cases[] = {
      {"the same players", 1000, 0, 2026, true},
      {"sixty per cent shared", 600, 400, 2026, true},
      {"exactly half shared", 500, 500, 2026, true},
      {"forty per cent shared", 400, 600, 2026, false},
      {"other uids altogether", 0, 1000, 2026, false},
      {"the same players a year earlier", 1000, 0, 2025, false},
      {"the same players two years on", 1000, 0, 2028, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(file.parent_path());
    auto store = open();
    const auto first = save(store, make_read(1000, 3, 1000, 2026), 1);
    // The same seed and first uid give the first shared players of the original read again, with
    // birth years shifted when the year differs.
    auto second = make_read(c.shared, 3, 1000, c.year);
    const auto others = make_read(c.fresh, 4, 500'000, c.year);
    second.insert(second.end(), others.begin(), others.end());
    // Both parts number their players from 10, so they are numbered afresh to give each player in
    // the joined read an index of his own.
    for (std::size_t i = 0; i < second.size(); ++i) second[i].index = static_cast<std::uint32_t>(i);
    const auto next = save(store, second, 2);
    EXPECT_EQ(next.save_key == first.save_key, c.same_save);
    expect_rebuilds(store, next.id, second);
    // The first read must come back unaltered whether the second joined its save or started
    // another.
    expect_rebuilds(store, first.id, make_read(1000, 3, 1000, 2026));
  }
}

TEST_F(HistoryTest, ForgettingAReadKeepsEveryOtherReadRebuildable) {
  auto store = open();
  std::vector<std::vector<reader::PlayerRecord>> reads{make_read(1500, 21)};
  // Each read develops from the one before, with every at 8, 9 and 10, so versions begin in
  // different reads.
  for (std::uint32_t n = 1; n < 4; ++n) reads.push_back(develop(reads.back(), 7 + n, 2026 + n));
  // Removed only after the last read was made, so the player is gone in the third read and back in
  // the fourth.
  reads[2].erase(reads[2].begin() + 40);  // a player missing from one read only
  std::vector<std::int64_t> ids;
  for (std::size_t i = 0; i < reads.size(); ++i) ids.push_back(save(store, reads[i], static_cast<std::int64_t>(i)).id);
  const auto other_save = save(store, make_read(800, 5, 7'000'000), 10);
  EXPECT_NE(other_save.save_key, ids[0]);

  ASSERT_TRUE(store.forget(ids[1]).has_value());
  // Versions that began in the forgotten read are still needed by the reads after it and must not
  // go with it.
  for (std::size_t i : {0u, 2u, 3u}) expect_rebuilds(store, ids[i], reads[i]);
  EXPECT_EQ(store.forget(ids[1]).error(), "There is no read 2 in the history.");

  // Forgetting the newest read of a save: the next read is compared with the one before it.
  ASSERT_TRUE(store.forget(ids[3]).has_value());
  expect_rebuilds(store, ids[2], reads[2]);
  const auto next = develop(reads[2], 5, 2030);
  const auto again = save(store, next, 20);
  // The save keeps its key, the id of its first read, although its newest read was forgotten.
  EXPECT_EQ(again.save_key, ids[0]);
  expect_rebuilds(store, again.id, next);
  expect_rebuilds(store, ids[0], reads[0]);
  const auto diff = store.diff(ids[2], again.id);
  ASSERT_TRUE(diff.has_value());
  // Rounds up, since position 0 counts too: 1499 players give 1503 / 5 = 300, the positions 0, 5
  // and so on up to 1495.
  EXPECT_EQ(diff->changed.size(), (reads[2].size() + 4) / 5);

  // Nothing of a save survives its last read.
  for (auto id : {ids[0], ids[2], again.id}) ASSERT_TRUE(store.forget(id).has_value());
  // Counted in the table itself, because rows left behind would not show up through the store.
  EXPECT_EQ(count_rows(file, "SELECT count(*) FROM versions WHERE save_key = " + std::to_string(ids[0])), 0);
  expect_rebuilds(store, other_save.id, make_read(800, 5, 7'000'000));
}

TEST_F(HistoryTest, PlayerSeriesFollowsOneSave) {
  auto store = open();
  auto players = make_read(300, 8);
  std::vector<std::int64_t> ids;
  for (std::uint32_t n = 0; n < 5; ++n) {
    ids.push_back(save(store, players, 100 + n).id);
    // Develops after saving, so the first point holds the players as made. Uid 1000 stands at
    // position 0 and gains 1 CA each round, which makes his CA at point n the starting CA plus n.
    players = develop(players, 2, 2027 + n);
  }
  // Saved last and with the latest time, so a series that simply took the newest save would find
  // the wrong one.
  save(store, make_read(300, 9, 40'000), 900);  // another save, other players
  const auto uid = make_read(300, 8)[0].uid;
  const auto series = store.series(uid);
  ASSERT_TRUE(series.has_value()) << series.error();
  EXPECT_EQ(series->save_key, ids[0]);
  ASSERT_EQ(series->points.size(), 5u);
  for (std::size_t n = 0; n < 5; ++n) {
    EXPECT_EQ(series->points[n].read_id, ids[n]);
    EXPECT_EQ(series->points[n].taken_at, 100 + static_cast<std::int64_t>(n));
    EXPECT_EQ(series->points[n].record.ca, make_read(300, 8)[0].ca + n);
  }
  const auto json = series_json(*series);
  EXPECT_EQ(json.rfind(R"({"uid":1000,"name":"Player 1000 Ærøskøbing","saveKey":1,"series":[{"readId":1,"takenAt":100,"ca":)", 0), 0u)
      << json;
  // A uid that was never saved gives an empty series, not an error, and its name and save key are
  // written as null.
  EXPECT_TRUE(store.series(123)->points.empty());
  EXPECT_EQ(series_json(*store.series(123)), R"({"uid":123,"name":null,"saveKey":null,"series":[]})");
}

void run_sql(const std::filesystem::path& file, const char* sql) {
  // sqlite3_open creates a missing file, which the case of another program's database depends on
  // after removing the history.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.string().c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

std::string file_bytes(const std::filesystem::path& path) {
  // Binary mode keeps the bytes as they are on each platform; a file that cannot be opened gives
  // an empty string.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(HistoryTest, ForeignOrNewerDatabaseIsLeftUntouchedAndHistoryIsOff) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the cases must not capture anything.
    void (*spoil)(const std::filesystem::path&);
    const char* says;
  };
  const Case cases[] = {
      {"from a newer schema", [](const std::filesystem::path& f) { run_sql(f, "PRAGMA user_version = 9"); },
       "newer version of Quorvane (schema 9)"},
      {"another program's database",
       [](const std::filesystem::path& f) {
         // The history is removed first, so the new file holds nothing but the foreign table.
         std::filesystem::remove(f);
         run_sql(f, "CREATE TABLE notes(text)");
       },
       "not a Quorvane history file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    spoiled_history(c.spoil);
    const auto before = file_bytes(file);
    const auto store = Store::open(file);
    ASSERT_FALSE(store.has_value());
    // The message must open by saying that history is off, name the reason, and state that reads
    // go on.
    EXPECT_EQ(store.error().rfind("History is off: the history database ", 0), 0u) << store.error();
    EXPECT_NE(store.error().find(c.says), std::string::npos) << store.error();
    EXPECT_NE(store.error().find("Reads go on as usual."), std::string::npos) << store.error();
    // The file may hold data someone wants, so the message must not tell the user to delete it.
    EXPECT_EQ(store.error().find("delete"), std::string::npos) << store.error();
    EXPECT_EQ(file_bytes(file), before) << "the file must not be written";
    // The health check looks without touching and says the same.
    const auto check = check_database(file);
    ASSERT_FALSE(check.has_value());
    // Both ways in must word the refusal alike, so the user sees one message for one problem.
    EXPECT_EQ(check.error(), store.error());
    EXPECT_EQ(file_bytes(file), before);
  }
}

// Only what SQLite itself finds damaged is set aside, whole, under a dated name; a new history starts.
TEST_F(HistoryTest, DamagedDatabaseIsMovedAsideWholeAndANewHistoryStarts) {
  struct Case {
    const char* what;
    void (*spoil)(const std::filesystem::path&);
  };
  // One file keeps its SQLite header but loses its second half; the other has no SQLite header at
  // all. Both must count as damage, not as a foreign database that is left in place.
  const Case cases[] = {
      {"cut off in the middle",
       [](const std::filesystem::path& f) { std::filesystem::resize_file(f, std::filesystem::file_size(f) / 2); }},
      {"not a database at all",
       [](const std::filesystem::path& f) { std::ofstream(f, std::ios::binary | std::ios::trunc) << std::string(8192, 'x'); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    spoiled_history(c.spoil);
    const auto damaged = file_bytes(file);
    // Looking leaves it where it is and says what the next read will do.
    const auto check = check_database(file);
    ASSERT_FALSE(check.has_value());
    EXPECT_NE(check.error().find("is damaged (SQLite's integrity check failed)"), std::string::npos) << check.error();
    EXPECT_EQ(check.error().find("delete "), std::string::npos) << check.error();
    EXPECT_EQ(file_bytes(file), damaged);

    // Unlike a foreign or newer file, a damaged one does not stop the store from opening; the
    // notice tells what was done.
    auto store = Store::open(file);
    ASSERT_TRUE(store.has_value()) << store.error();
    ASSERT_TRUE(store->notice().has_value());
    std::vector<std::filesystem::path> aside;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
      if (entry.path().filename().string().starts_with("history-damaged-")) aside.push_back(entry.path());
    }
    // The folder was emptied before this case, so the one file found is the one this opening
    // moved.
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(aside[0].extension(), ".sqlite");
    EXPECT_EQ(file_bytes(aside[0]), damaged) << "moved, not written";
    EXPECT_EQ(*store->notice(), "The history database " + file.string() +
                                    " is damaged (SQLite's integrity check failed): it was moved aside to " +
                                    aside[0].string() + " and a new history started.");
    const auto kept = save(*store, make_read(100, 2), 3);
    // Just the new read is listed: nothing is carried over from the damaged file.
    EXPECT_EQ(store->list()->size(), 1u);
    expect_rebuilds(*store, kept.id, make_read(100, 2));
  }
}

// A process stopped while SQLite copied its committed log back into the file leaves the file
// shorter than its header says, with the log beside it: SQLite's recovery brings back every read.
TEST_F(HistoryTest, AnInterruptedCheckpointLosesNoRead) {
  const auto first = make_read(3000, 5);
  const auto second = develop(first, 7, 2027);
  {
    // Closing this store puts the first read into the main file; only the second is left to the
    // log below.
    auto store = open();
    save(store, first, 1);
  }
  const auto copy = dir.path() / "stopped" / "history.sqlite";
  std::filesystem::create_directories(copy.parent_path());
  {
    // This store must stay open while the files are copied, as closing the last connection would
    // fold the log into the file and remove it.
    auto store = open();
    save(store, second, 2);
    // The committed read is in the log only (far below the size that starts a checkpoint): the
    // files as they are now are what a process stopped at this moment leaves.
    ASSERT_TRUE(std::filesystem::exists(file.string() + "-wal"));
    std::filesystem::copy_file(file, copy);
    std::filesystem::copy_file(file.string() + "-wal", copy.string() + "-wal");
  }
  // The checkpoint had written page 1 (the new page count) and stopped before the file grew.
  {
    std::fstream header(copy, std::ios::in | std::ios::out | std::ios::binary);
    unsigned char bytes[100];
    header.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    // Despite its name, pages holds the page size, stored high byte first at offset 16: bytes 16
    // and 0 give 4096.
    const std::uint32_t pages = (std::uint32_t{bytes[16]} << 8 | bytes[17]);
    // Claims 40 pages more than the copied file really has, which is the mismatch a stopped
    // checkpoint leaves.
    const auto claimed = static_cast<std::uint32_t>(std::filesystem::file_size(copy) / pages + 40);
    for (int i = 0; i < 4; ++i) {
      // The page count sits at offset 28, high byte first: 300 is written as 0, 0, 1, 44. SQLite
      // relies on it only if the change counter at 24 equals the number at 92, hence the copy in
      // the next line.
      bytes[28 + i] = static_cast<unsigned char>(claimed >> (24 - 8 * i));
      bytes[92 + i] = bytes[24 + i];  // the count is valid for this change counter
    }
    // A stream open both ways needs a seek between reading and writing, and this one also returns
    // to the start of the header.
    header.seekp(0);
    header.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
  }
  // Viewing comes first, while no store opened for saving has yet touched the copy.
  for (const auto access : {Access::view, Access::keep}) {
    SCOPED_TRACE(access == Access::view ? "viewed" : "opened to keep a read");
    auto store = Store::open(copy, access);
    ASSERT_TRUE(store.has_value()) << store.error();
    // No notice means the short file was not taken for a damaged one and moved aside.
    EXPECT_FALSE(store->notice().has_value());
    ASSERT_EQ(store->list()->size(), 2u);
    expect_rebuilds(*store, 1, first);
    expect_rebuilds(*store, 2, second);
  }
  auto store = Store::open(copy);
  ASSERT_TRUE(store.has_value()) << store.error();
  // The recovered file must also accept a third read, not merely show the old two.
  save(*store, develop(second, 11, 2028), 3);
  EXPECT_EQ(store->list()->size(), 3u);
}

// The game renumbers its array as players come and go; that is no change in a player.
TEST_F(HistoryTest, RenumberedReadStoresOnlyThePlayersThatChanged) {
  // The file's size in pages shows how much a save really wrote, including anything a row count
  // would miss.
  const auto pages = [&] { return count_rows(file, "PRAGMA page_count"); };
  auto first = make_read(20000, 9);
  for (std::size_t i = 0; i < first.size(); ++i) first[i].index = static_cast<std::uint32_t>(i);
  {
    auto store = open();
    // One player with a uid far from the others, so he forms a save of his own and the large read
    // starts another.
    save(store, make_read(1, 1, 10'000'000), 0);  // the schema's own pages, apart from the reads
  }
  const auto empty = pages();
  std::int64_t a = 0;
  {
    auto store = open();
    a = save(store, first, 1).id;
  }
  const auto after_first = pages();
  // 50 leave from the front, 50 arrive, every 50th develops, and the array is numbered afresh.
  auto second = develop(std::vector(first.begin() + 50, first.end()), 50, 2026);
  const auto arrivals = make_read(50, 12, 5'000'000);
  second.insert(second.end(), arrivals.begin(), arrivals.end());
  // Those who stayed now have an index 50 lower than before; storing each of them again would make
  // the second read about as costly as the first.
  for (std::size_t i = 0; i < second.size(); ++i) second[i].index = static_cast<std::uint32_t>(i);
  {
    auto store = open();
    const auto b = save(store, second, 2);
    EXPECT_EQ(b.save_key, a);
    expect_rebuilds(store, b.id, second);
    expect_rebuilds(store, a, first);
    EXPECT_EQ(store.diff(a, b.id)->changed.size(), 399u) << "every 50th of the 19,950 who stayed";
  }
  const auto growth = pages() - after_first;
  // The second read must take less than a tenth of the first one's pages. Multiplying avoids the
  // rounding of an integer division.
  EXPECT_LT(growth * 10, after_first - empty) << "the second read grew the file by " << growth << " pages, the first by "
                                              << after_first - empty;
}

// A file of the first schema, as earlier versions wrote it, is viewed as it is and brought forward
// by the next save.
TEST_F(HistoryTest, AFileOfTheFirstSchemaOpensAndTakesNewReads) {
  const auto first = make_read(500, 6);
  {
    auto store = open();
    save(store, first, 1);
  }
  // Turns a current file back into the first schema by dropping the moved column and setting the
  // version to 1. The store is closed by then.
  run_sql(file, "ALTER TABLE reads DROP COLUMN moved; PRAGMA user_version = 1");
  {
    const auto viewed = Store::open(file, Access::view);
    ASSERT_TRUE(viewed.has_value()) << viewed.error();
    expect_rebuilds(*viewed, 1, first);
  }
  EXPECT_EQ(count_rows(file, "PRAGMA user_version"), 1) << "viewing migrates nothing";
  // Reversing and renumbering gives nearly everyone a new index, so the read depends on the column
  // the old file lacks.
  auto renumbered = develop(first, 10, 2026);
  std::reverse(renumbered.begin(), renumbered.end());
  for (std::size_t i = 0; i < renumbered.size(); ++i) renumbered[i].index = static_cast<std::uint32_t>(i);
  auto store = open();
  save(store, renumbered, 2);
  EXPECT_EQ(count_rows(file, "PRAGMA user_version"), kSchemaVersion);
  // Bringing the file forward must leave the read saved under the old schema as it was.
  expect_rebuilds(store, 1, first);
  expect_rebuilds(store, 2, renumbered);
}

TEST_F(HistoryTest, HealthCheckReadsWithoutCreatingOrWriting) {
  // A missing database is a normal answer, reported through absent and not as an error.
  const auto absent = check_database(file);
  ASSERT_TRUE(absent.has_value()) << absent.error();
  EXPECT_TRUE(absent->absent);
  EXPECT_FALSE(std::filesystem::exists(file)) << "a check never creates the database";
  {
    auto store = open();
    save(store, make_read(200, 2), 1);
    // The uids do not overlap with the first read's, so the count of 2 covers reads across
    // separate saves.
    save(store, make_read(200, 3, 90'000), 2);
  }
  const auto before = file_bytes(file);
  const auto check = check_database(file);
  ASSERT_TRUE(check.has_value()) << check.error();
  EXPECT_FALSE(check->absent);
  EXPECT_EQ(check->schema, kSchemaVersion);
  EXPECT_EQ(check->reads, 2u);
  // Equal bytes before and after show that the check wrote nothing to the database file.
  EXPECT_EQ(file_bytes(file), before);
}

}  // namespace
}  // namespace quorvane::history
