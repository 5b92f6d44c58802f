/*
 * Starts the fake game under chosen process names, asks find_game_process and ProcessLocator which
 * pid they pick, and then opens a started game to read its memory. Every search gets a filter that
 * admits just pids started by the test, so the order is start, build the filter, search.
 * BackgroundProcess objects own the children and end with the test's scope. The refusal test needs
 * a second user, so it forks a reader that drops root and sends its result back through a pipe.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "commands/process_locator.hpp"
#include "reader/game_process.hpp"
#include "support/subprocess.hpp"

namespace quorvane::reader {
namespace {

using testing::BackgroundProcess;

// Game stand-ins started by this test, renamed like Wine renames its processes. Searches are
// limited to them: other programs on this machine may be called fm.exe too.
class StartedGames {
 public:
  pid_t start(const std::string& name) {
    games_.push_back(std::make_unique<BackgroundProcess>(
        std::vector<std::string>{QUORVANE_FAKE_GAME, "--name", name, "--lifetime", "60"}));
    EXPECT_EQ(games_.back()->first_line(), std::to_string(games_.back()->pid()));
    return games_.back()->pid();
  }
  // The pids are copied into the filter: it does not know games started later, so call this after
  // the last start().
  PidFilter mine() const {
    std::vector<std::uint32_t> pids;
    for (const auto& game : games_) pids.push_back(static_cast<std::uint32_t>(game->pid()));
    return [pids](std::uint32_t pid) { return std::ranges::find(pids, pid) != pids.end(); };
  }

 private:
  std::vector<std::unique_ptr<BackgroundProcess>> games_;
};

TEST(FindGameProcess, MatchesTheKernelNameInAnyCase) {
  for (const std::string name : {"fm.exe", "FM.EXE", "Fm.Exe"}) {
    // A fresh set per name: the filter admits one pid, so a match cannot come from an earlier
    // round.
    StartedGames games;
    const auto pid = games.start(name);
    EXPECT_EQ(find_game_process(games.mine()), static_cast<std::uint32_t>(pid)) << name;
  }
}

TEST(FindGameProcess, IgnoresNamesThatOnlyContainTheGamesName) {
  StartedGames games;
  games.start("fm.exe.bak");
  games.start("xfm.exe");
  games.start("fm.exe ");
  games.start("fm.ex");
  EXPECT_EQ(find_game_process(games.mine()), std::nullopt);
}

TEST(FindGameProcess, TheLowestPidOfTwoGamesWins) {
  StartedGames games;
  const auto first = games.start("fm.exe");
  const auto second = games.start("FM.EXE");
  // Pids can wrap around, so the game started second may have the lower one.
  const auto lowest = static_cast<std::uint32_t>(std::min(first, second));
  EXPECT_EQ(find_game_process(games.mine()), lowest);
  commands::ProcessLocator locator(games.mine());
  EXPECT_EQ(locator.find(), lowest);
}

TEST(FindGameProcess, TheStandInRunsUnderItsExecutablesNameWhenNotRenamed) {
  BackgroundProcess game({QUORVANE_FAKE_GAME, "--lifetime", "60"});
  const auto pid = static_cast<std::uint32_t>(game.pid());
  EXPECT_EQ(find_game_process([pid](std::uint32_t candidate) { return candidate == pid; }), pid);
  game.kill();
  EXPECT_EQ(find_game_process([pid](std::uint32_t candidate) { return candidate == pid; }), std::nullopt);
}

TEST(FindGameProcess, AGameThatEndedButWasNotCollectedIsNotRunning) {
  BackgroundProcess game({QUORVANE_FAKE_GAME, "--lifetime", "60"});
  const auto pid = static_cast<std::uint32_t>(game.pid());
  const auto only_it = [pid](std::uint32_t candidate) { return candidate == pid; };
  ASSERT_EQ(::kill(game.pid(), SIGKILL), 0);
  // Not reaped: the process stays listed, with its name, until the destructor collects it.
  siginfo_t info{};
  // WNOWAIT waits for the exit but leaves the zombie in place, so the search below does not race
  // with the dying process.
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);
  // Proves the entry is still listed, so the search has to reject it by more than a missing name.
  EXPECT_TRUE(std::filesystem::exists("/proc/" + std::to_string(pid) + "/comm"));
  EXPECT_EQ(find_game_process(only_it), std::nullopt);
}

TEST(OpenGameProcess, OpensAStartedGameForReading) {
  StartedGames games;
  const auto pid = static_cast<std::uint32_t>(games.start("fm.exe"));
  commands::ProcessLocator locator(games.mine());
  auto source = locator.open(pid);
  ASSERT_TRUE(source) << source.error();
  const auto regions = (*source)->regions();
  ASSERT_FALSE(regions.empty());
  EXPECT_TRUE((*source)->read(regions.front().base, regions.front().size));
}

// Run as another, unprivileged user, the kernel refuses to let us read a game we do not own.
TEST(OpenGameProcess, ARefusalSaysWhichProcessAndHowToAllowIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to start the game as one user and read it as another";
  StartedGames games;
  const auto pid = static_cast<std::uint32_t>(games.start("fm.exe"));
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // A full change of user cannot be undone, so it happens in a child and the test process stays
  // root.
  const pid_t reader = ::fork();
  ASSERT_GE(reader, 0);
  if (reader == 0) {
    ::close(fds[0]);
    std::string text = "could not change user";
    // Groups go first: once the user id is no longer root, setresgid would be refused.
    if (::setresgid(65534, 65534, 65534) == 0 && ::setresuid(65534, 65534, 65534) == 0) {
      const auto opened = open_game_process(pid);
      text = opened ? "opened" : opened.error();
    }
    (void)!::write(fds[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string text;
  char buffer[4096];
  // Ends when read gives 0, which needs every write end closed: the parent's by the close above,
  // the child's by its exit.
  for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
  ::close(fds[0]);
  ::waitpid(reader, nullptr, 0);
  EXPECT_NE(text.find("fm.exe (pid " + std::to_string(pid) + ")"), std::string::npos) << text;
  EXPECT_NE(text.find("refused"), std::string::npos) << text;
  EXPECT_NE(text.find("cap_sys_ptrace"), std::string::npos) << text;
}

}  // namespace
}  // namespace quorvane::reader
