// The history database with reads of 70,000 players, against a baseline measured in the same run:
// inserting 70,000 rows of the same size into a fresh SQLite file in one transaction, the least any
// first save can cost. Figures are wall-clock times (the disk is part of the cost); each is the
// median of five runs on fresh files.
//   first save      a first read of a save: every player stored
//   second save     the next read with 2 % of the players changed
//   growth          bytes the file grew by with that second read
//   diff            history_diff of the two reads
//   player series   history_player for one uid over 20 stored reads (mean over 200 uids)
#include <sqlite3.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../tests/history/players.hpp"
#include "history/store.hpp"
#include "history/wire.hpp"

namespace {

namespace fs = std::filesystem;
using namespace quorvane;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kPlayers = 70'000;
constexpr int kRuns = 5;

double seconds_of(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

fs::path fresh_dir() {
  const auto dir = fs::temp_directory_path() / ("quorvane-history-bench-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

history::Store open_store(const fs::path& file) {
  auto store = history::Store::open(file);
  if (!store) {
    std::fprintf(stderr, "%s\n", store.error().c_str());
    std::exit(1);
  }
  return std::move(*store);
}

void must(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "failed: %s\n", what);
    std::exit(1);
  }
}

double baseline_insert(const fs::path& dir) {
  const auto file = dir / "baseline.sqlite";
  sqlite3* db = nullptr;
  sqlite3_open(file.string().c_str(), &db);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; CREATE TABLE t(k INTEGER PRIMARY KEY, v BLOB)",
               nullptr, nullptr, nullptr);
  std::vector<unsigned char> blob(110, 7);
  const double t = seconds_of([&] {
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?, ?)", -1, &stmt, nullptr);
    for (std::size_t i = 0; i < kPlayers; ++i) {
      sqlite3_bind_int64(stmt, 1, static_cast<sqlite3_int64>(i));
      sqlite3_bind_blob(stmt, 2, blob.data(), static_cast<int>(blob.size()), SQLITE_STATIC);
      sqlite3_step(stmt);
      sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  });
  sqlite3_close(db);
  fs::remove(file);
  return t;
}

// The database's size as a reader of the file sees it, log included: its pages times their size.
std::uintmax_t settled_size(const fs::path& file) {
  sqlite3* db = nullptr;
  sqlite3_open(file.string().c_str(), &db);
  std::uintmax_t bytes = 1;
  for (const char* pragma : {"PRAGMA page_count", "PRAGMA page_size"}) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, pragma, -1, &stmt, nullptr);
    if (sqlite3_step(stmt) == SQLITE_ROW) bytes *= static_cast<std::uintmax_t>(sqlite3_column_int64(stmt, 0));
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return bytes;
}

void line(const char* label, double value_ms, double baseline_ms, double goal_ms) {
  std::printf("%-34s %9.1f ms  %6.2fx   (goal: < %.0f ms) %s\n", label, value_ms, value_ms / baseline_ms, goal_ms,
              value_ms < goal_ms ? "ok" : "MISSED");
}

}  // namespace

int main() {
  const auto dir = fresh_dir();
  const auto first = testing::make_read(kPlayers, 26);
  const auto second = testing::develop(first, 50, 2026);  // every 50th player: 2 %

  std::vector<double> base, first_save, second_save, diffs, growth;
  std::size_t changed = 0;
  for (int run = 0; run < kRuns; ++run) {
    base.push_back(baseline_insert(dir));
    const auto file = dir / "history.sqlite";
    fs::remove(file);
    std::int64_t a = 0, b = 0;
    {
      auto store = open_store(file);
      first_save.push_back(seconds_of([&] { must(store.save(first, 1).has_value(), "first save"); }));
      a = store.list()->front().id;
    }
    const auto size_after_first = settled_size(file);
    {
      auto store = open_store(file);
      second_save.push_back(seconds_of([&] { must(store.save(second, 2).has_value(), "second save"); }));
      b = store.list()->front().id;
    }
    growth.push_back(static_cast<double>(settled_size(file) - size_after_first));
    auto store = open_store(file);
    diffs.push_back(seconds_of([&] {
      const auto diff = store.diff(a, b);
      must(diff.has_value(), "diff");
      changed = diff->changed.size();
      must(!history::diff_json(*diff).empty(), "diff JSON");
    }));
  }

  // Twenty reads of one save, each 2 % changed from the one before.
  const auto file = dir / "twenty.sqlite";
  double series_seconds = 0;
  constexpr int kUids = 200;
  std::size_t points = 0;
  std::uintmax_t size_after_one = 0;
  {
    auto players = first;
    {
      auto store = open_store(file);
      must(store.save(players, 0).has_value(), "save of twenty");
    }
    size_after_one = settled_size(file);
    auto store = open_store(file);
    for (int n = 1; n < 20; ++n) {
      players = testing::develop(players, 50 + static_cast<std::size_t>(n), 2026);
      must(store.save(players, n).has_value(), "save of twenty");
    }
    series_seconds = seconds_of([&] {
      for (int i = 0; i < kUids; ++i) {
        const auto series = store.series(first[static_cast<std::size_t>(i) * 300].uid);
        must(series.has_value(), "series");
        points += series->points.size();
        must(!history::series_json(*series).empty(), "series JSON");
      }
    }) / kUids;
  }
  const auto twenty_size = settled_size(file);
  fs::remove_all(dir);

  const double base_ms = median(base) * 1e3;
  std::printf("\nhistory of %zu players (%zu changed in the second read), median of %d runs\n", kPlayers, changed, kRuns);
  std::printf("%-34s %9.1f ms   1.00x   (baseline)\n", "plain insert of 70,000 rows", base_ms);
  line("first save of 70,000", median(first_save) * 1e3, base_ms, 1000);
  line("second save, 2 % changed", median(second_save) * 1e3, base_ms, 300);
  const double grown = median(growth) / (1024.0 * 1024.0);
  std::printf("%-34s %9.3f MiB          (goal: < 1 MiB) %s\n", "file growth of the second save", grown,
              grown < 1.0 ? "ok" : "MISSED");
  line("history_diff of the two", median(diffs) * 1e3, base_ms, 300);
  std::printf("%-34s %9.2f ms          (goal: < 20 ms) %s   [%zu points per series]\n",
              "history_player over 20 reads", series_seconds * 1e3, series_seconds * 1e3 < 20 ? "ok" : "MISSED",
              points / kUids);
  std::printf("%-34s %9.1f MiB   (%.3f MiB per later read of about 2 %% changed players)\n", "file after 20 reads",
              static_cast<double>(twenty_size) / (1024.0 * 1024.0),
              static_cast<double>(twenty_size - std::min(twenty_size, size_after_one)) / 19 / (1024.0 * 1024.0));
  return 0;
}
