// Two real processes on one history file, and a process killed while it saves.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "history/store.hpp"
#include "players.hpp"
#include "support/subprocess.hpp"
#include "support/temp_dir.hpp"

namespace quorvane::history {
namespace {

using testing::make_read;

TEST(HistoryProcesses, TwoProcessesSavingAtOnceBothSucceed) {
  testing::TempDir dir;
  const auto file = (dir.path() / "history.sqlite").string();
  // Different players, so each process keeps its own save line and both lines can be checked whole.
  auto a = std::async(std::launch::async, [&] { return testing::run_program({HISTORY_SAVER, file, "20000", "1", "4"}); });
  auto b = std::async(std::launch::async, [&] { return testing::run_program({HISTORY_SAVER, file, "20000", "2", "4"}); });
  for (auto* saver : {&a, &b}) {
    const auto result = saver->get();
    EXPECT_EQ(result.status, 0) << result.err;
  }

  auto store = Store::open(file);
  ASSERT_TRUE(store.has_value()) << store.error();
  const auto reads = store->list();
  ASSERT_TRUE(reads.has_value());
  EXPECT_EQ(reads->size(), 8u);
  for (const auto& r : *reads) {
    const auto players = store->rebuild(r.id);
    ASSERT_TRUE(players.has_value()) << players.error();
    EXPECT_EQ(players->size(), 20000u);
  }
}

TEST(HistoryProcesses, ProcessKilledWhileSavingLeavesEarlierReadsIntact) {
  testing::TempDir dir;
  const auto file = dir.path() / "history.sqlite";
  const auto first = make_read(5000, 3);
  {
    auto store = Store::open(file);
    ASSERT_TRUE(store.has_value()) << store.error();
    ASSERT_TRUE(store->save(first, 1).has_value());
  }
  // A large read of other players, killed once its transaction is writing into the log.
  testing::BackgroundProcess saver({HISTORY_SAVER, file.string(), "70000", "77", "50"});
  ASSERT_EQ(saver.first_line(), "saving");
  const auto wal = std::filesystem::path(file.string() + "-wal");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::error_code ec;
  while (std::filesystem::file_size(wal, ec) < 2 * 1024 * 1024 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  saver.kill();

  auto store = Store::open(file);
  ASSERT_TRUE(store.has_value()) << store.error();
  const auto reads = store->list();
  ASSERT_TRUE(reads.has_value());
  ASSERT_GE(reads->size(), 1u);
  EXPECT_LT(reads->size(), 51u) << "the saver was killed before it finished";
  const auto rebuilt = store->rebuild(reads->back().id);
  ASSERT_TRUE(rebuilt.has_value()) << rebuilt.error();
  ASSERT_EQ(rebuilt->size(), first.size());
  for (std::size_t i = 0; i < first.size(); ++i) ASSERT_EQ((*rebuilt)[i], testing::without_pointer(first[i]));
  // Whatever the killed process committed before it died is whole too.
  for (const auto& r : *reads) {
    const auto players = store->rebuild(r.id);
    ASSERT_TRUE(players.has_value()) << players.error();
    EXPECT_EQ(players->size(), r.count);
  }
  // And the file takes new reads.
  EXPECT_TRUE(store->save(testing::develop(first, 4, 2026), 99).has_value());
}

}  // namespace
}  // namespace quorvane::history
