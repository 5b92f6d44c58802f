// quorvane doctor over real processes, folders and sockets: each line's verdict, and a fix for
// every line that fails.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <nlohmann/json.hpp>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "cli/doctor.hpp"
#include "support/subprocess.hpp"
#include "support/temp_dir.hpp"

namespace quorvane::cli {
namespace {

using testing::BackgroundProcess;

// Returns a reference into the caller's vector, so the vector must outlive the result. An unknown
// id records a test failure and gives an empty static check, so the calling test goes on to its
// other expectations without a null to guard against.
const DoctorCheck& line(const std::vector<DoctorCheck>& checks, const std::string& id) {
  for (const auto& check : checks) {
    if (check.id == id) return check;
  }
  static const DoctorCheck missing{};
  ADD_FAILURE() << "no line " << id;
  return missing;
}

// Narrows the search to the one process a test started, so another fm.exe on the machine cannot
// change the verdict. The pid is captured by value because the filter is used after this function
// has returned.
reader::PidFilter only(pid_t pid) {
  return [pid](std::uint32_t candidate) { return candidate == static_cast<std::uint32_t>(pid); };
}

// A port nobody holds right now, and one this test holds.
struct Ports {
  boost::asio::io_context io;
  // Port 0 lets the system choose, and the acceptor is bound and listening once constructed, so
  // the port stays taken for the life of this object. It must be declared after io, which it is
  // built on.
  boost::asio::ip::tcp::acceptor held{io, {boost::asio::ip::make_address_v4("127.0.0.1"), 0}};
  unsigned short busy() const { return held.local_endpoint().port(); }
  // The probe closes on return, which releases the port number just before the caller uses it.
  // Nothing reserves it after that. It cannot equal busy(), since held is still bound.
  unsigned short free() {
    boost::asio::ip::tcp::acceptor probe{io, {boost::asio::ip::make_address_v4("127.0.0.1"), 0}};
    return probe.local_endpoint().port();
  }
};

TEST(Doctor, AllWellWhenTheGameRunsAndCanBeRead) {
  BackgroundProcess game({QUORVANE_FAKE_GAME, "--lifetime", "60"});
  testing::TempDir steam;
  // The path is relative to the Steam root handed to run_doctor, and the game-folder line must
  // later name that root.
  steam.write("steamapps/common/Football Manager 26/fm.exe", "MZ");
  // An empty data folder of the test's own keeps the history line from looking at the history of
  // whoever runs the test.
  testing::TempDir data;
  ::setenv("QUORVANE_DATA_DIR", data.path().c_str(), 1);
  Ports ports;
  const auto checks = run_doctor({.consider = only(game.pid()), .port = ports.free(), .steam_root = steam.path().string()});
  ::unsetenv("QUORVANE_DATA_DIR");

  // Ids are gathered in the order of the report and compared as a whole, so a missing, extra or
  // reordered line fails. A passing line must carry an empty fix.
  std::vector<std::string> ids;
  for (const auto& check : checks) {
    ids.push_back(check.id);
    EXPECT_TRUE(check.ok) << check.id << ": " << check.detail;
    EXPECT_EQ(check.fix, "") << check.id;
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"game-process", "memory-access", "write-guard", "steam", "game-folder",
                                           "window", "loopback-port", "history"}));
  EXPECT_EQ(line(checks, "game-process").detail, "fm.exe is running (pid " + std::to_string(game.pid()) + ")");
  EXPECT_NE(line(checks, "write-guard").detail.find("seccomp"), std::string::npos);
  EXPECT_NE(line(checks, "game-folder").detail.find(steam.path().string()), std::string::npos);
  EXPECT_TRUE(ready_to_read(checks));
}

TEST(Doctor, EveryFailingLineSaysWhatToDo) {
  testing::TempDir empty;
  Ports ports;
  // The filter turns down each candidate, so no game can be found even if one runs here, and the
  // port is one that ports still holds.
  const auto checks = run_doctor({.consider = [](std::uint32_t) { return false; }, .port = ports.busy(),
                                  .steam_root = empty.path().string()});
  // Memory access fails along with the game line, as there is no process to read. The window and
  // history lines are not judged here: the test sets neither a display nor a data folder, so they
  // depend on the machine.
  for (const auto* id : {"game-process", "memory-access", "game-folder", "loopback-port"}) {
    EXPECT_FALSE(line(checks, id).ok) << id;
    EXPECT_FALSE(line(checks, id).fix.empty()) << id;
  }
  EXPECT_NE(line(checks, "loopback-port").detail.find(std::to_string(ports.busy())), std::string::npos);
  // The write guard does not depend on a game being found, so it must pass even here.
  EXPECT_TRUE(line(checks, "write-guard").ok);
  EXPECT_FALSE(ready_to_read(checks));
  // Only what a read needs decides: a busy port or a missing game folder alone would not.
  const auto text = doctor_text(checks);
  EXPECT_NE(text.find("✗ Game process — Football Manager 26 is not running"), std::string::npos) << text;
  EXPECT_NE(text.find("Not ready to read"), std::string::npos) << text;
}

// A damaged history is reported with what will happen, left as it is, and does not stop a read.
TEST(Doctor, ADamagedHistoryIsReportedAndLeftAlone) {
  testing::TempDir data;
  // An SQLite file starts with a fixed 16-byte header that this text lacks, so it cannot be opened
  // as a database.
  data.write("history.sqlite", "not a database, just text");
  ::setenv("QUORVANE_DATA_DIR", data.path().c_str(), 1);
  Ports ports;
  const auto checks = run_doctor({.consider = [](std::uint32_t) { return false; }, .port = ports.free(),
                                  .steam_root = data.path().string()});
  ::unsetenv("QUORVANE_DATA_DIR");
  const auto& history = line(checks, "history");
  EXPECT_FALSE(history.ok);
  EXPECT_NE(history.detail.find((data.path() / "history.sqlite").string() + " is damaged"), std::string::npos)
      << history.detail;
  // The fix has to announce the move to another name and must not mention deleting, since the
  // user's data is kept.
  EXPECT_NE(history.fix.find("moves it aside to a dated name"), std::string::npos) << history.fix;
  EXPECT_EQ(history.fix.find("delete"), std::string::npos) << history.fix;
  // A line with read_needs false is left out of the decision whether a read can go ahead.
  EXPECT_FALSE(history.read_needs);
  // The doctor itself only looks: the file must still be under its own name with the same text.
  std::ifstream kept(data.path() / "history.sqlite");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "not a database, just text");
}

// The window line opens the display: one that is named but not there is a ✗, and the app, which
// cannot open its window there, serves on loopback instead.
TEST(Doctor, ADisplayThatIsNotThereIsACrossAndTheAppServesOnLoopback) {
  // The value is copied because a later setenv or unsetenv may invalidate the pointer getenv gave.
  // An empty optional keeps "not set" apart from "set to nothing".
  const auto saved = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
  const auto display = saved("DISPLAY");
  const auto wayland = saved("WAYLAND_DISPLAY");
  ::setenv("DISPLAY", ":987", 1);
  ::unsetenv("WAYLAND_DISPLAY");
  Ports ports;
  const auto checks = run_doctor({.consider = [](std::uint32_t) { return false; }, .port = ports.free(),
                                  .steam_root = std::string("/nonexistent")});
  testing::TempDir folder;
  folder.write("game.qvmem", "an image; the app reads it only when a page asks");
  const std::string quorvane = std::string(QUORVANE_BINARY_DIR) + "/quorvane";
  // The app has to start while DISPLAY still names the missing display, since a process takes its
  // environment at its start. That is why the old values are put back only after it is stopped.
  BackgroundProcess app({quorvane, "--image", (folder.path() / "game.qvmem").string()});
  const auto first_line = app.first_line();
  app.kill();
  // A variable that was not set before is removed again, not left empty. WAYLAND_DISPLAY needs no
  // such branch, as it is already unset at this point.
  if (display) ::setenv("DISPLAY", display->c_str(), 1);
  else ::unsetenv("DISPLAY");
  if (wayland) ::setenv("WAYLAND_DISPLAY", wayland->c_str(), 1);

  const auto& window = line(checks, "window");
  EXPECT_FALSE(window.ok) << window.detail;
  EXPECT_NE(window.detail.find("The display :987 (DISPLAY) cannot be opened"), std::string::npos) << window.detail;
  EXPECT_FALSE(window.fix.empty());
  EXPECT_FALSE(window.read_needs);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // port that follows is left open.
  EXPECT_EQ(first_line.rfind("http://127.0.0.1:", 0), 0u) << "the app's first line: " << first_line;
}

// A game of another user: run the checks as "nobody" against a stand-in of this (root) user.
TEST(Doctor, AnotherUsersGameIsExplainedWithTheCommandThatAllowsIt) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  BackgroundProcess game({QUORVANE_FAKE_GAME, "--lifetime", "60"});
  // The child is a separate process, so a failed expectation there would not reach this one. It
  // sends its report through the pipe, and the parent does the checking.
  int channel[2];
  ASSERT_EQ(pipe(channel), 0);
  const pid_t child = fork();
  if (child == 0) {
    // The group goes first: once the user id is no longer root, the process may not change its
    // group. If either call fails, the child leaves without writing, and the parent's check for an
    // empty report catches it.
    if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(3);
    const auto checks = run_doctor({.consider = only(game.pid()), .port = 0, .steam_root = "/nonexistent"});
    // The verdict travels in the same stream: a newline is added when the checks are not ready to
    // read. JSON allows trailing white space, so the report still parses.
    const auto json = doctor_json(checks) + (ready_to_read(checks) ? "" : "\n");
    (void)!write(channel[1], json.data(), json.size());
    // _exit skips the destructors and exit handlers inherited from the parent, which belong to the
    // parent's copy of the test.
    _exit(0);
  }
  // The parent must close its own write end, or the loop below would never see the end of the
  // stream after the child is gone.
  close(channel[1]);
  std::string json;
  char buffer[4096];
  for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) json.append(buffer, static_cast<std::size_t>(n));
  close(channel[0]);
  // Waiting comes after the pipe is drained; the other way round, a report larger than the pipe's
  // buffer would leave both processes waiting for each other.
  waitpid(child, nullptr, 0);
  ASSERT_FALSE(json.empty());
  EXPECT_EQ(json.back(), '\n') << "a refused read must not count as ready";
  const auto document = nlohmann::json::parse(json);
  // Index 1 relies on the fixed order of the lines, with game-process at 0. The id is checked
  // next, so a changed order shows.
  const auto& memory = document["checks"][1];
  EXPECT_EQ(memory["id"], "memory-access");
  EXPECT_EQ(memory["ok"], false);
  EXPECT_NE(memory["detail"].get<std::string>().find("another user (uid 0, Quorvane as uid 65534)"), std::string::npos)
      << memory["detail"];
  EXPECT_NE(memory["fix"].get<std::string>().find("sudo setcap cap_sys_ptrace=ep "), std::string::npos) << memory["fix"];
}

// The advice is worked out from facts passed in, so errors and ptrace_scope values can be tried
// without changing a kernel setting.
TEST(Doctor, AccessAdviceNamesTheRuleAndTheCommand) {
  struct Case {
    AccessFacts facts;
    std::string detail;
    std::string fix;
  };
  // The error alone does not decide. EPERM with scope 1 and equal uids blames the scope, while
  // EACCES with game uid 1001 against own uid 1000 blames the other user. With the capability
  // already held, just the plain refusal is expected, and ESRCH means the process has ended.
  const std::vector<Case> cases{
      {{.error = EPERM, .ptrace_scope = 1, .own_uid = 1000, .game_uid = 1000, .program = "/opt/q"},
       "kernel.yama.ptrace_scope is 1",
       "“sudo setcap cap_sys_ptrace=ep /opt/q”, or allow it for all your programs until the next restart with "
       "“sudo sysctl kernel.yama.ptrace_scope=0”"},
      {{.error = EPERM, .ptrace_scope = 2, .own_uid = 1000, .game_uid = 1000, .program = "/opt/q"},
       "kernel.yama.ptrace_scope is 2: only programs with the CAP_SYS_PTRACE capability",
       "“sudo setcap cap_sys_ptrace=ep /opt/q”"},
      {{.error = EPERM, .ptrace_scope = 3, .own_uid = 1000, .game_uid = 1000, .program = "/opt/q"},
       "until the next restart", "/etc/sysctl.d"},
      {{.error = EACCES, .ptrace_scope = 0, .own_uid = 1000, .game_uid = 1001, .program = "/opt/q"},
       "runs as another user (uid 1001, Quorvane as uid 1000)", "Run Quorvane as the user the game runs as"},
      {{.error = EPERM, .ptrace_scope = 1, .own_uid = 1000, .game_uid = 1000, .has_ptrace_capability = true,
        .program = "/opt/q"},
       "The system refused to let Quorvane read fm.exe (pid 42)", "setcap"},
      {{.error = ESRCH, .ptrace_scope = 1, .own_uid = 1000, .game_uid = 1000, .program = "/opt/q"},
       "fm.exe (pid 42) ended", "Start the game again."},
  };
  for (const auto& c : cases) {
    const auto advice = memory_access_advice(42, c.facts);
    EXPECT_NE(advice.detail.find(c.detail), std::string::npos) << advice.detail;
    EXPECT_NE(advice.fix.find(c.fix), std::string::npos) << advice.fix;
  }
}

// The real command: JSON in the documented shape, and an exit status that follows the lines a
// read needs. (Other programs on this machine may be called fm.exe, so the game line may go
// either way here.)
TEST(Doctor, TheCommandPrintsTheChecklistAsJson) {
  const auto result = testing::run_program({std::string{QUORVANE_BINARY_DIR} + "/quorvane", "doctor", "--json"});
  const auto document = nlohmann::json::parse(result.out);
  ASSERT_TRUE(document.contains("checks")) << result.out;
  // Readiness is worked out again from the printed lines and compared with the exit status, so the
  // test holds whether or not a game is running.
  bool ready = true;
  for (const auto& check : document["checks"]) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : check.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"detail", "fix", "id", "ok"}));  // nlohmann sorts them when read
    // Fix is null exactly when the line passes; the empty string used inside the program does not
    // appear in the JSON.
    EXPECT_EQ(check["fix"].is_null(), check["ok"].get<bool>()) << check;
    const auto id = check["id"].get<std::string>();
    if (id == "game-process" || id == "memory-access" || id == "write-guard") ready = ready && check["ok"].get<bool>();
    if (id == "write-guard") {
      EXPECT_TRUE(check["ok"].get<bool>()) << check;
    }
  }
  // The order of the keys has to be checked on the raw text, as parsing loses it.
  EXPECT_TRUE(result.out.starts_with(R"({"checks":[{"id":"game-process","ok":)")) << result.out;
  EXPECT_EQ(result.status, ready ? 0 : 1);
  const auto text = testing::run_program({std::string{QUORVANE_BINARY_DIR} + "/quorvane", "doctor"});
  EXPECT_NE(text.out.find("✓ Write guard — "), std::string::npos) << text.out;
}

}  // namespace
}  // namespace quorvane::cli
