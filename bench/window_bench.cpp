// The desktop window as a user opens it on a saved read: `quorvane --image F` on an Xvfb screen of
// its own, from the start of the process to the first table row drawn, against
// `quorvane read --image F > /dev/null` of the same image measured in the same run.
//   title      the window's title says "Quorvane — {n} players": the read is in the page's store;
//   first row  the band of the table's first row looks like it does once everything has settled
//              (the window is sampled every 20 ms through Xlib: the earliest sample from which
//              the band stays within a quarter of its pixels of its settled look; before, the
//              band shows the start-up screen's dark backdrop).
// Each figure is the median of three runs, every window with a fresh data folder.
// QUORVANE_BENCH_PLAYERS=N reads an image of N players (default 70,000);
// QUORVANE_BENCH_PROGRAM=/path/to/quorvane measures another build; QUORVANE_BENCH_SHOT=F.ppm writes
// the settled window of the last run, with the watched area framed, to look at.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/x_window.hpp"
#include "support/xvfb.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kRuns = 3;
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr auto kSettle = 4s;        // after the title, how long the window is watched for its settled look
constexpr auto kLimit = 180s;       // a window that shows nothing by then is reported as failed
// The row counts as drawn within this share of its settled pixels: its text is there, while a
// cell may still be filled in or the order settle when the background work after the read ends.
constexpr double kSameShare = 0.25;
constexpr double kRatioGoal = 4.0;
constexpr double kGoalMs = 2000;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// Starts argv with env, its stdout and stderr on /dev/null; -1 when it could not start.
pid_t start(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int error = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

int finish(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class Watch {
 public:
  explicit Watch(const std::string& name) : display_(XOpenDisplay(name.c_str())) {
    // The toolkit makes and drops short-lived windows while the root is walked: a failed request
    // must only fail that call.
    if (display_) XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  ~Watch() {
    if (display_) XCloseDisplay(display_);
  }
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;
  bool open() const { return display_ != nullptr; }

  std::string title_of(Window window) { return quorvane::testing::window_title(display_, window); }
  Window main_window() { return quorvane::testing::quorvane_main_window(display_); }

  bool size_of(Window window, int& width, int& height) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display_, window, &a)) return false;
    width = a.width;
    height = a.height;
    return true;
  }

  // The area's pixels as 32-bit words (the server's own format: only compared, never decoded).
  std::vector<std::uint32_t> grab(Window window, int x, int y, int width, int height) {
    std::vector<std::uint32_t> pixels;
    XImage* image = XGetImage(display_, window, x, y, width, height, AllPlanes, ZPixmap);
    if (!image) return pixels;
    pixels.reserve(static_cast<std::size_t>(width) * height);
    for (int row = 0; row < height; ++row) {
      for (int column = 0; column < width; ++column) pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, column, row)));
    }
    XDestroyImage(image);
    return pixels;
  }

  void park_pointer() {
    XWarpPointer(display_, None, DefaultRootWindow(display_), 0, 0, 0, 0, kScreenWidth - 1, kScreenHeight - 1);
    XFlush(display_);
  }

 private:
  Display* display_;
};

double differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  if (a.size() != b.size() || a.empty()) return 1.0;
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return static_cast<double>(n) / static_cast<double>(a.size());
}

// The area watched: the first table row's name, age, positions, foot and value, in the window's
// opening size (1280 × 800: the row's band starts 160 px down, under the column heads).
struct Area {
  int x, y, width, height;
};
Area rows_area(int width, int height) {
  return {width * 11 / 32, height / 5, width * 3 / 8, height / 20};
}

void write_ppm(const fs::path& path, int width, int height, const std::vector<std::uint32_t>& pixels, const Area& a) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << width << ' ' << height << "\n255\n";
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool frame = ((x == a.x || x == a.x + a.width - 1) && y >= a.y && y < a.y + a.height) ||
                         ((y == a.y || y == a.y + a.height - 1) && x >= a.x && x < a.x + a.width);
      const std::uint32_t p = frame ? 0xff0000u : pixels[static_cast<std::size_t>(y) * width + x];
      const char rgb[] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8), static_cast<char>(p)};
      out.write(rgb, 3);
    }
  }
}

struct WindowRun {
  std::optional<double> window_ms, title_ms, rows_ms;
};

WindowRun open_window(Watch& screen, const std::string& display, const std::string& program, const fs::path& image,
                      const std::string& expected_title, const char* shot) {
  const fs::path data = fs::temp_directory_path() / ("quorvane-window-bench-" + std::to_string(getpid()));
  fs::remove_all(data);
  std::vector<std::string> env{"DISPLAY=" + display, "PATH=/usr/bin:/bin",
                               "XDG_RUNTIME_DIR=" + fs::temp_directory_path().string(),
                               "QUORVANE_DATA_DIR=" + data.string()};
  if (const char* home = std::getenv("HOME")) env.push_back(std::string{"HOME="} + home);
  screen.park_pointer();

  WindowRun result;
  struct Sample {
    Clock::time_point at;
    std::vector<std::uint32_t> pixels;
  };
  std::vector<Sample> samples;
  const auto t0 = Clock::now();
  const pid_t app = start({program, "--image", image.string()}, env);
  if (app <= 0) return result;
  Window window = 0;
  int width = 0, height = 0;
  std::optional<Clock::time_point> titled;
  while (Clock::now() - t0 < kLimit && !(titled && Clock::now() - *titled > kSettle)) {
    if (!window && (window = screen.main_window()) != 0) result.window_ms = ms(Clock::now() - t0);
    if (window && screen.size_of(window, width, height)) {
      const auto now = Clock::now();
      const Area a = rows_area(width, height);
      samples.push_back({now, screen.grab(window, a.x, a.y, a.width, a.height)});
      if (!titled && screen.title_of(window) == expected_title) {
        titled = now;
        result.title_ms = ms(now - t0);
      }
    }
    std::this_thread::sleep_for(20ms);
  }
  if (titled && !samples.empty()) {
    const auto& settled = samples.back().pixels;
    std::size_t first = samples.size() - 1;
    while (first > 0 && differing(samples[first - 1].pixels, settled) <= kSameShare) --first;
    result.rows_ms = ms(samples[first].at - t0);
    if (shot) write_ppm(shot, width, height, screen.grab(window, 0, 0, width, height), rows_area(width, height));
  }
  ::kill(app, SIGTERM);
  finish(app);
  fs::remove_all(data);
  return result;
}

}  // namespace

int main() {
  const char* players_env = std::getenv("QUORVANE_BENCH_PLAYERS");
  const int players = players_env ? std::atoi(players_env) : 70'000;
  const char* other = std::getenv("QUORVANE_BENCH_PROGRAM");
  const std::string program = other ? other : QUORVANE_PROGRAM;
  const char* shot = std::getenv("QUORVANE_BENCH_SHOT");

  quorvane::testing::Xvfb xvfb(kScreenWidth, kScreenHeight);
  if (!xvfb.installed()) {
    std::printf("window benchmark skipped: Xvfb is not installed\n");
    return 0;
  }
  if (!xvfb.available()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  Watch screen(xvfb.display());
  if (!screen.open()) {
    std::fprintf(stderr, "cannot open %s\n", xvfb.display().c_str());
    return 1;
  }

  const fs::path image = fs::path{QUORVANE_BENCH_DATA_DIR} / ("window-" + std::to_string(players) + ".img");
  if (!fs::exists(image)) {
    fs::create_directories(image.parent_path());
    std::printf("making %s…\n", image.c_str());
    const pid_t maker = start({QUORVANE_MKIMAGE, "--players", std::to_string(players), "--seed", "2026", "-o",
                               image.string()},
                              {"PATH=/usr/bin:/bin"});
    if (maker <= 0 || finish(maker) != 0) {
      std::fprintf(stderr, "quorvane-mkimage failed\n");
      return 1;
    }
  }
  // The title counts with thousands separators: "Quorvane — 70,000 players".
  std::string count = std::to_string(players);
  for (int at = static_cast<int>(count.size()) - 3; at > 0; at -= 3) count.insert(static_cast<std::size_t>(at), ",");
  const std::string expected_title = "Quorvane \u2014 " + count + (players == 1 ? " player" : " players");

  std::vector<double> reads, windows, titles, rows;
  for (int run = 0; run < kRuns; ++run) {
    const auto t0 = Clock::now();
    const pid_t reader = start({program, "read", "--image", image.string()}, {"PATH=/usr/bin:/bin"});
    if (reader <= 0 || finish(reader) != 0) {
      std::fprintf(stderr, "quorvane read failed\n");
      return 1;
    }
    reads.push_back(ms(Clock::now() - t0));
    const WindowRun w = open_window(screen, xvfb.display(), program, image, expected_title,
                                    run == kRuns - 1 ? shot : nullptr);
    if (!w.rows_ms) {
      std::fprintf(stderr, "run %d: the window did not show the read within %lld s\n", run + 1,
                   static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(kLimit).count()));
      return 1;
    }
    windows.push_back(*w.window_ms);
    titles.push_back(*w.title_ms);
    rows.push_back(*w.rows_ms);
    std::printf("run %d: read %.0f ms; window mapped %.0f ms, title %.0f ms, first row %.0f ms\n", run + 1,
                reads.back(), windows.back(), titles.back(), rows.back());
  }

  const double read = median(reads), row = median(rows);
  std::printf("\ndesktop window, %d players, median of %d runs\n", players, kRuns);
  std::printf("  quorvane read --image (baseline)     %8.0f ms\n", read);
  std::printf("  start → window mapped                %8.0f ms  %5.1f×\n", median(windows), median(windows) / read);
  std::printf("  start → title counts the players     %8.0f ms  %5.1f×\n", median(titles), median(titles) / read);
  std::printf("  start → first table row drawn        %8.0f ms  %5.1f×  (goal ≤ %.0f× and < %.0f ms: %s)\n", row,
              row / read, kRatioGoal, kGoalMs, row / read <= kRatioGoal && row < kGoalMs ? "met" : "missed");
  return 0;
}
