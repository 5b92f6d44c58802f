/*
 * Runs a fixed list of checks on what a read of the game and the app around it depend on, and
 * renders the results as text or JSON. The checks run in order and share one Findings object,
 * through which an early check passes the process id or the Steam folder to a later one. Each
 * gives back one result with a flag saying whether a read needs it, and that flag decides the
 * overall verdict. A check whose groundwork is missing fails as “Not checked” and does not search
 * again.
 */
#include "cli/doctor.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <nlohmann/json.hpp>

#include "commands/process_locator.hpp"
#include "history/data_folder.hpp"
#include "history/store.hpp"
#include "platform/desktop.hpp"
#include "platform/display.hpp"
#include "platform/guard.hpp"
#include "steam/installation.hpp"

namespace quorvane::cli {

namespace {

// What one check found that a later one builds on.
struct Findings {
  // Set by game_process and read by memory_access; empty means the game was not found.
  std::optional<std::uint32_t> pid;
  // Set by steam_installation and read by game_folder.
  std::optional<std::string> steam_root;
};

// The fix stays empty for a passed check; doctor_text then prints no Fix line and doctor_json
// writes null.
DoctorCheck passed(std::string id, std::string title, std::string detail, bool read_needs) {
  return {std::move(id), std::move(title), true, std::move(detail), "", read_needs};
}
DoctorCheck failed(std::string id, std::string title, std::string detail, std::string fix, bool read_needs) {
  return {std::move(id), std::move(title), false, std::move(detail), std::move(fix), read_needs};
}

DoctorCheck game_process(const DoctorSetup& setup, Findings& found) {
  found.pid = commands::ProcessLocator{setup.consider}.find();
  if (found.pid) {
    return passed("game-process", "Game process", "fm.exe is running (pid " + std::to_string(*found.pid) + ")", true);
  }
  return failed("game-process", "Game process", "Football Manager 26 is not running: no process named fm.exe",
                "Start Football Manager 26, load a save, then run “quorvane doctor” again.", true);
}

DoctorCheck memory_access(const DoctorSetup& setup, Findings& found) {
  if (!found.pid) {
    return failed("memory-access", "Memory access", "Not checked: the game is not running",
                  "Start the game first.", true);
  }
  // Access is tested by really opening the process, with the same locator setup that found it.
  const auto opened = commands::ProcessLocator{setup.consider}.open(*found.pid);
  if (opened) {
    return passed("memory-access", "Memory access",
                  "The memory of fm.exe (pid " + std::to_string(*found.pid) + ") can be read", true);
  }
  // Facts about the process give the more specific advice; the plain error from opening it is the
  // fallback when there are none.
  if (const auto facts = access_facts(*found.pid)) {
    auto advice = memory_access_advice(*found.pid, *facts);
    return failed("memory-access", "Memory access", std::move(advice.detail), std::move(advice.fix), true);
  }
  return failed("memory-access", "Memory access", opened.error(), "Close and start the game again, then retry.", true);
}

DoctorCheck write_guard(const DoctorSetup&, Findings&) {
  // Installing it here too is harmless: doctor only reads.
  const auto installed = platform::install_write_guard();
  const auto state = platform::write_guard_state();
  // Both are required: an installation that reports success while the state is not active still
  // fails the check, with the state's detail as the reason.
  if (installed && state.active) return passed("write-guard", "Write guard", state.detail, true);
  return failed("write-guard", "Write guard", installed ? state.detail : installed.error(),
                "Use a kernel with seccomp filters (CONFIG_SECCOMP_FILTER, on in every current distribution); "
                "Quorvane does not open the game without them.",
                true);
}

DoctorCheck steam_installation(const DoctorSetup& setup, Findings& found) {
  // A folder given in the setup takes the place of the search and is accepted here as it is;
  // game_folder then looks for the game in it.
  found.steam_root = setup.steam_root ? setup.steam_root : steam::find_steam_root();
  if (found.steam_root) return passed("steam", "Steam", "Steam is installed in " + *found.steam_root, false);
  return failed("steam", "Steam", "No Steam installation was found",
                "Install Steam and start it once; Quorvane finds the game through Steam’s library list.", false);
}

DoctorCheck game_folder(const DoctorSetup&, Findings& found) {
  if (!found.steam_root) {
    return failed("game-folder", "Game folder", "Not checked: Steam was not found", "Install Steam first.", false);
  }
  if (const auto installation = steam::discover_installation_at(*found.steam_root)) {
    return passed("game-folder", "Game folder", "Football Manager 26 is installed in " + installation->install_dir,
                  false);
  }
  return failed("game-folder", "Game folder", "Football Manager 26 is not in any of Steam’s libraries",
                "Install the game through Steam, or add the library that holds it under Steam › Settings › Storage.",
                false);
}

// The display is opened, not just looked for: a DISPLAY that names no server is a window that will
// not open. With no display at all the app serves on loopback by design, which is no fault.
DoctorCheck window(const DoctorSetup&, Findings&) {
  const std::string instead = ": the app will be served on loopback and opened in your browser";
  if (platform::has_display()) {
    if (const auto broken = platform::display_unavailable()) {
      return failed("window", "Window", *broken + instead,
                    "Start Quorvane from your desktop session, or set DISPLAY (or WAYLAND_DISPLAY) to a display that is "
                    "running.",
                    false);
    }
  }
  // A reason found here still passes, because the app can be used in the browser; only a display
  // that is set but does not answer fails, above.
  if (const auto reason = window_unavailable()) return passed("window", "Window", *reason + instead, false);
  return passed("window", "Window", "The desktop window can open (the display answers and the web view is installed)",
                false);
}

DoctorCheck loopback_port(const DoctorSetup& setup, Findings&) {
  namespace asio = boost::asio;
  const auto port = std::to_string(setup.port);
  asio::io_context io;
  asio::ip::tcp::acceptor acceptor{io};
  boost::system::error_code error;
  acceptor.open(asio::ip::tcp::v4(), error);
  // Binding is the test itself: it fails if another program holds the port. It is skipped when the
  // socket could not be opened, so the first error is the one reported. The acceptor closes when
  // the function returns, which frees the port again.
  if (!error) acceptor.bind({asio::ip::make_address_v4("127.0.0.1"), setup.port}, error);
  if (!error) return passed("loopback-port", "Loopback port", "Port " + port + " on 127.0.0.1 is free", false);
  return failed("loopback-port", "Loopback port",
                "Port " + port + " on 127.0.0.1 is in use (" + error.message() + ")",
                "Close the program that holds it (“ss -ltnp 'sport = :" + port +
                    "'” names it), or choose another port with “quorvane serve --port N”.",
                false);
}

// The history is opened for writing as a read would open it (the write lock taken and let go), but
// nothing is created, moved or written: a read-only, busy, damaged or foreign file is reported.
DoctorCheck history_database(const DoctorSetup&, Findings&) {
  const auto file = history::history_file();
  if (!file) {
    return failed("history", "History", history::kNoDataFolderText,
                  "Set HOME, or QUORVANE_DATA_DIR to a folder of your own, so reads can be kept.", false);
  }
  const auto where = file->string();
  const auto checked = history::check_database(*file);
  if (!checked) {
    const auto& why = checked.error();
    // The advice is picked by the wording of the error, so the phrases tested below must stay in
    // step with the texts check_database gives. An error that matches none of them keeps this
    // general advice.
    std::string fix = "Move " + where + " elsewhere to start a new history, or update Quorvane to use it.";
    if (why.starts_with("The history is read-only")) {
      fix = "Give your user the right to write " + where + " and its folder, or set QUORVANE_DATA_DIR to a folder of your own.";
    } else if (why.starts_with("Another Quorvane")) {
      fix = "Wait for the other Quorvane to finish its save (or close it), then run “quorvane doctor” again.";
    } else if (why.starts_with("The disk is full")) {
      fix = "Free some space on the disk that holds " + where + ".";
    } else if (why.find("is damaged") != std::string::npos) {
      fix = "Nothing to do: the next kept read moves it aside to a dated name beside it and starts a new history.";
    }
    return failed("history", "History", why, std::move(fix), false);
  }
  // No history yet is the normal state before the first kept read, so it passes.
  if (checked->absent) {
    return passed("history", "History", "No reads kept yet: the history starts with the next read of the game (" +
                                            where + ")",
                  false);
  }
  return passed("history", "History",
                std::to_string(checked->reads) + " kept read" + (checked->reads == 1 ? "" : "s") + " in " + where +
                    ", which a read can write to",
                false);
}

// The checklist, in the order it is shown. A new check is one line here.
using CheckStep = DoctorCheck (*)(const DoctorSetup&, Findings&);
// The order also carries data: game_process must come before memory_access and steam_installation
// before game_folder, or the later one finds nothing and reports “Not checked”. The shared
// signature is why some checks take parameters they leave unnamed.
constexpr CheckStep kChecks[] = {game_process, memory_access, write_guard, steam_installation,
                                 game_folder,  window,        loopback_port, history_database};

}  // namespace

std::vector<DoctorCheck> run_doctor(const DoctorSetup& setup) {
  // The findings are new for each run, so nothing from an earlier run is reused.
  Findings found;
  std::vector<DoctorCheck> checks;
  for (const auto step : kChecks) checks.push_back(step(setup, found));
  return checks;
}

bool ready_to_read(const std::vector<DoctorCheck>& checks) {
  // A failed check counts only if a read needs it: a missing Steam or a busy port still leaves the
  // result ready, while a missing game or write guard does not.
  return std::ranges::all_of(checks, [](const DoctorCheck& check) { return check.ok || !check.read_needs; });
}

std::string doctor_json(const std::vector<DoctorCheck>& checks) {
  auto list = nlohmann::ordered_json::array();
  for (const auto& check : checks) {
    // The title and the read_needs flag are left out of the JSON. Both outcomes for the fix are
    // wrapped as JSON values because the two sides of the conditional need one type.
    list.push_back({{"id", check.id},
                    {"ok", check.ok},
                    {"detail", check.detail},
                    {"fix", check.fix.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(check.fix)}});
  }
  return nlohmann::ordered_json{{"checks", std::move(list)}}.dump();
}

std::string doctor_text(const std::vector<DoctorCheck>& checks) {
  std::string text = "Quorvane doctor\n\n";
  for (const auto& check : checks) {
    text += (check.ok ? "  ✓ " : "  ✗ ") + check.title + " — " + check.detail + "\n";
    if (!check.fix.empty()) text += "      Fix: " + check.fix + "\n";
  }
  // The verdict follows ready_to_read and not the marks, so a list with a ✗ on a check that reads
  // do not need still ends in “Ready”.
  text += ready_to_read(checks) ? "\nReady: everything a read needs is in place.\n"
                                : "\nNot ready to read: fix the lines marked ✗ above, then run “quorvane doctor” again.\n";
  return text;
}

}  // namespace quorvane::cli
