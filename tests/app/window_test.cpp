// The desktop window as a user meets it: the real program on its own Xvfb screen, looked at through
// Xlib. Skipped where the program was built without a window or Xvfb is not installed.
#include <gtest/gtest.h>

#if QUORVANE_WINDOW_TEST
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/x_window.hpp"
#include "support/xvfb.hpp"

extern char** environ;

namespace {

using namespace std::chrono_literals;

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int error = posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), envp.data());
  return error == 0 ? pid : -1;
}

// Waits up to limit for the child to end; its exit status, or -1 when it is still running.
int wait_exit(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(50ms);
  }
  return -1;
}

std::vector<pid_t> children_of(pid_t parent) {
  std::vector<pid_t> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto after_name = text.rfind(')');
    if (after_name == std::string::npos) continue;
    char state = 0;
    int ppid = 0;
    if (std::sscanf(text.c_str() + after_name + 1, " %c %d", &state, &ppid) == 2 && ppid == parent) {
      children.push_back(std::stoi(name));
    }
  }
  return children;
}

// The value of one line of /proc/<pid>/status, such as "Seccomp:".
std::string status_line(pid_t pid, const std::string& key) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(key, 0) == 0) return line.substr(line.find_first_not_of(" \t", key.size()));
  }
  return "";
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return condition();
}

void write_png(const std::filesystem::path& path, int width, int height, const std::vector<unsigned char>& rgb) {
  std::vector<unsigned char> raw;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), rgb.begin() + static_cast<long>(y) * width * 3, rgb.begin() + static_cast<long>(y + 1) * width * 3);
  }
  uLongf packed_size = compressBound(raw.size());
  std::vector<unsigned char> packed(packed_size);
  compress2(packed.data(), &packed_size, raw.data(), raw.size(), 6);
  packed.resize(packed_size);
  std::ofstream out(path, std::ios::binary);
  const auto u32 = [&](std::uint32_t v) {
    const unsigned char b[] = {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                               static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
    out.write(reinterpret_cast<const char*>(b), 4);
  };
  const auto chunk = [&](const char* type, const std::vector<unsigned char>& data) {
    u32(static_cast<std::uint32_t>(data.size()));
    std::vector<unsigned char> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
    u32(static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
  };
  out.write("\x89PNG\r\n\x1a\n", 8);
  std::vector<unsigned char> header(13);
  for (int i = 0; i < 4; ++i) {
    header[i] = static_cast<unsigned char>(width >> (24 - 8 * i));
    header[4 + i] = static_cast<unsigned char>(height >> (24 - 8 * i));
  }
  header[8] = 8;  // bit depth
  header[9] = 2;  // RGB
  chunk("IHDR", header);
  chunk("IDAT", packed);
  chunk("IEND", {});
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb_ = std::make_unique<quorvane::testing::Xvfb>(kScreenWidth, kScreenHeight);
    if (!xvfb_->installed()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(xvfb_->available()) << "Xvfb did not start";
    display_name_ = xvfb_->display();
    display_ = XOpenDisplay(display_name_.c_str());
    ASSERT_NE(display_, nullptr);
    // The toolkit creates and destroys short-lived windows (tooltips, menus) at the root while we
    // walk it. Xlib's default handler ends the process on the BadWindow that follows, leaving the
    // program and Xvfb running; a failed request must only fail that call.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });

    data_dir_ = std::filesystem::temp_directory_path() / ("quorvane-window-" + std::to_string(getpid()));
    std::filesystem::remove_all(data_dir_);
    if (!image_for_next_start_) start_app();
  }

  // The program, with its saved data in a folder of this test rather than the user's.
  void start_app(const std::vector<std::string>& args = {}) {
    std::vector<std::string> env{"DISPLAY=" + display_name_, "ASAN_OPTIONS=detect_leaks=0", "PATH=/usr/bin:/bin",
                                 "XDG_RUNTIME_DIR=" + std::filesystem::temp_directory_path().string(),
                                 "QUORVANE_DATA_DIR=" + data_dir_.string()};
    if (const char* home = std::getenv("HOME")) env.push_back(std::string{"HOME="} + home);
    std::vector<std::string> argv{std::string{QUORVANE_BINARY_DIR} + "/quorvane"};
    argv.insert(argv.end(), args.begin(), args.end());
    app_ = spawn(argv, env);
    ASSERT_GT(app_, 0);
    ASSERT_TRUE(eventually([&] { return (window_ = find_main_window()) != 0; }, 30s)) << "no Quorvane window appeared";
  }

  // Closes the window the way the window manager's close button does.
  void close_window() {
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window_;
    close.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window_, False, NoEventMask, &close);
    XFlush(display_);
  }

  void TearDown() override {
    if (app_ > 0 && wait_exit(app_, 0ms) < 0) {
      kill(app_, SIGKILL);
      wait_exit(app_, 5s);
    }
    std::filesystem::remove_all(data_dir_);
    if (display_) XCloseDisplay(display_);
    xvfb_.reset();
  }

  std::string title_of(Window window) { return quorvane::testing::window_title(display_, window); }
  Window find_main_window() { return quorvane::testing::quorvane_main_window(display_); }

  XWindowAttributes geometry() {
    XWindowAttributes attributes{};
    XSync(display_, False);
    XGetWindowAttributes(display_, window_, &attributes);
    return attributes;
  }

  bool size_is(int width, int height) {
    const XWindowAttributes a = geometry();
    return a.width == width && a.height == height;
  }

  std::vector<unsigned char> capture(int& width, int& height) {
    const XWindowAttributes a = geometry();
    width = a.width;
    height = a.height;
    XImage* image = XGetImage(display_, window_, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    std::vector<unsigned char> rgb;
    if (!image) return rgb;
    rgb.reserve(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const unsigned long pixel = XGetPixel(image, x, y);
        rgb.push_back(static_cast<unsigned char>((pixel >> 16) & 0xff));
        rgb.push_back(static_cast<unsigned char>((pixel >> 8) & 0xff));
        rgb.push_back(static_cast<unsigned char>(pixel & 0xff));
      }
    }
    XDestroyImage(image);
    return rgb;
  }

  bool image_for_next_start_ = false;  // set by tests that start the program themselves
  std::filesystem::path data_dir_;
  std::unique_ptr<quorvane::testing::Xvfb> xvfb_;
  pid_t app_ = -1;
  std::string display_name_;
  Display* display_ = nullptr;
  Window window_ = 0;
};

TEST_F(WindowTest, OpensCentredAt1280By800WithMinimumAndNoMaximum) {
  const XWindowAttributes opened = geometry();
  EXPECT_EQ(opened.width, 1280);
  EXPECT_EQ(opened.height, 800);
  Window child;
  int x = 0, y = 0;
  XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
  EXPECT_EQ(x, (kScreenWidth - 1280) / 2);
  EXPECT_EQ(y, (kScreenHeight - 800) / 2);

  XSizeHints hints{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(display_, window_, &hints, &supplied));
  EXPECT_TRUE(hints.flags & PMinSize);
  EXPECT_EQ(hints.min_width, 1024);
  EXPECT_EQ(hints.min_height, 680);
  EXPECT_FALSE(hints.flags & PMaxSize);

  char* role = nullptr;
  XTextProperty text{};
  const Atom role_atom = XInternAtom(display_, "WM_WINDOW_ROLE", False);
  if (XGetTextProperty(display_, window_, &text, role_atom) && text.value) role = reinterpret_cast<char*>(text.value);
  EXPECT_STREQ(role, "main");
  if (text.value) XFree(text.value);
}

TEST_F(WindowTest, CannotBeMadeSmallerThan1024By680ButLarger) {
  XResizeWindow(display_, window_, 800, 500);
  XFlush(display_);
  EXPECT_TRUE(eventually([&] { return size_is(1024, 680); }, 10s))
      << "size " << geometry().width << "x" << geometry().height;
  XResizeWindow(display_, window_, 1700, 1000);
  XFlush(display_);
  EXPECT_TRUE(eventually([&] { return size_is(1700, 1000); }, 10s))
      << "size " << geometry().width << "x" << geometry().height;
}

TEST_F(WindowTest, ShowsThePageAndClosingEndsTheProcess) {
  // The page paints the dark theme and its texts: many colours, not one flat fill.
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  std::set<std::uint32_t> colours;
  const bool painted = eventually(
      [&] {
        rgb = capture(width, height);
        colours.clear();
        for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) colours.insert(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
        return colours.count(0x0B0F16) && colours.size() > 16;
      },
      30s);
  const auto shot = std::filesystem::path{QUORVANE_BINARY_DIR} / "window-screenshot.png";
  if (!rgb.empty()) write_png(shot, width, height, rgb);
  EXPECT_TRUE(painted) << colours.size() << " colours; see " << shot;

  // The page got there under the write guard: the program and every helper process the web engine
  // started (web content, network) carry the seccomp filter.
  std::vector<pid_t> guarded{app_};
  for (std::size_t i = 0; i < guarded.size(); ++i) {
    for (const auto child : children_of(guarded[i])) guarded.push_back(child);
  }
  EXPECT_GE(guarded.size(), 3u) << "the web engine's helper processes were not found";
  for (const auto pid : guarded) {
    EXPECT_EQ(status_line(pid, "Seccomp:"), "2") << "process " << pid << " (" << status_line(pid, "Name:") << ")";
  }

  close_window();
  EXPECT_EQ(wait_exit(app_, 15s), 0);
}

// From the moment it is on screen until the page has drawn, the window shows the page's dark
// ground: never a white frame.
TEST_F(WindowTest, IsDarkFromItsFirstFrame) {
  int frames = 0;
  double brightest = 0;
  const bool painted = eventually(
      [&] {
        int width = 0, height = 0;
        const auto rgb = capture(width, height);
        if (rgb.empty()) return false;
        ++frames;
        std::size_t bright = 0;
        std::set<std::uint32_t> colours;
        for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
          bright += rgb[i] > 200 && rgb[i + 1] > 200 && rgb[i + 2] > 200;
          colours.insert(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
        }
        brightest = std::max(brightest, static_cast<double>(bright) / static_cast<double>(rgb.size() / 3));
        return colours.count(0x0B0F16) && colours.size() > 16;
      },
      30s);
  EXPECT_TRUE(painted);
  EXPECT_GT(frames, 0);
  EXPECT_LT(brightest, 0.05) << "of " << frames << " frames, one was " << brightest * 100 << " % white";
}

// The window carries Quorvane's icon, in the sizes it ships, for the title bar and task switcher.
TEST_F(WindowTest, CarriesQuorvanesIcon) {
  const Atom icon = XInternAtom(display_, "_NET_WM_ICON", False);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(display_, window_, icon, 0, 1L << 20, False, XA_CARDINAL, &type, &format, &items,
                               &after, &data),
            Success);
  ASSERT_NE(data, nullptr) << "the window has no icon";
  // Xlib hands 32-bit items over as longs: width, height, then width × height ARGB pixels, per image.
  const auto* values = reinterpret_cast<const unsigned long*>(data);
  std::set<unsigned long> sizes;
  std::size_t green = 0, dark = 0, opaque = 0;
  for (unsigned long at = 0; at + 2 <= items;) {
    const unsigned long width = values[at], height = values[at + 1];
    ASSERT_EQ(width, height);
    ASSERT_LE(at + 2 + width * height, items);
    sizes.insert(width);
    for (unsigned long p = 0; p < width * height; ++p) {
      const unsigned long argb = values[at + 2 + p];
      const unsigned a = (argb >> 24) & 0xff, r = (argb >> 16) & 0xff, g = (argb >> 8) & 0xff, b = argb & 0xff;
      opaque += a > 200;
      green += a > 200 && g > 100 && g > r + 40 && g > b + 20;
      dark += a > 200 && r < 60 && g < 60 && b < 60;
    }
    at += 2 + width * height;
  }
  XFree(data);
  EXPECT_EQ(sizes, (std::set<unsigned long>{32, 64, 128, 256}));
  // The icon's dark tile with its green letter, not a blank or a stock picture.
  EXPECT_GT(dark, opaque / 2) << dark << " dark of " << opaque << " opaque pixels";
  EXPECT_GT(green, opaque / 100) << green << " green of " << opaque << " opaque pixels";
}

// What the page saves survives the window: a preset saved, the window closed and opened again.
class WindowStorageTest : public WindowTest {
 protected:
  void SetUp() override {
    image_for_next_start_ = true;
    WindowTest::SetUp();
    image_ = data_dir_.string() + ".qvmem";
    const auto made = std::system((std::string{QUORVANE_BINARY_DIR} + "/quorvane-mkimage --players 60 --seed 7 -o " +
                                   image_.string() + " >/dev/null").c_str());
    ASSERT_EQ(made, 0);
  }
  void TearDown() override {
    WindowTest::TearDown();
    std::filesystem::remove(image_);
  }

  void move_to(int x, int y) {
    Window child;
    int screen_x = 0, screen_y = 0;
    XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), x, y, &screen_x, &screen_y, &child);
    XTestFakeMotionEvent(display_, -1, screen_x, screen_y, CurrentTime);
    XFlush(display_);
    std::this_thread::sleep_for(50ms);
  }
  void click(unsigned button) {
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
    XFlush(display_);
    std::this_thread::sleep_for(30ms);
  }
  void key(KeySym symbol) {
    const KeyCode code = XKeysymToKeycode(display_, symbol);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XFlush(display_);
    std::this_thread::sleep_for(30ms);
  }

  // The foot of the filter panel, scrolled down as far as it goes: where the presets are listed.
  std::vector<unsigned char> presets_area() {
    move_to(200, 400);
    for (int i = 0; i < 40; ++i) click(5);
    std::this_thread::sleep_for(400ms);
    int width = 0, height = 0;
    const auto rgb = capture(width, height);
    std::vector<unsigned char> area;
    for (int y = 600; y < std::min(height, 788); ++y) {
      // Short of the panel's right edge, where an overlay scroll bar comes and goes.
      const auto row = rgb.begin() + (static_cast<long>(y) * width + 130) * 3;
      area.insert(area.end(), row, row + 220 * 3);
    }
    return area;
  }

  // Waits until the players are read and the panel has settled.
  std::vector<unsigned char> settled_presets_area() {
    std::vector<unsigned char> last, now;
    eventually(
        [&] {
          last = std::exchange(now, presets_area());
          std::set<std::uint32_t> colours;
          for (std::size_t i = 0; i + 2 < now.size(); i += 3) colours.insert(now[i] << 16 | now[i + 1] << 8 | now[i + 2]);
          return colours.size() > 20 && now == last;
        },
        60s);
    return now;
  }

  static double differing(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    if (a.size() != b.size() || a.empty()) return 1.0;
    std::size_t differ = 0;
    for (std::size_t i = 0; i + 2 < a.size(); i += 3) differ += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
    return static_cast<double>(differ) / static_cast<double>(a.size() / 3);
  }

  // Whether some file of the window's storage holds text, as UTF-8 or UTF-16.
  bool stored(const std::string& text) const {
    std::string wide;
    for (const char c : text) wide += std::string{c, '\0'};
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data_dir_ / "web", error)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream file(entry.path(), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      if (bytes.find(text) != std::string::npos || bytes.find(wide) != std::string::npos) return true;
    }
    return false;
  }

  std::filesystem::path image_;
};

TEST_F(WindowStorageTest, APresetSavedInTheWindowIsThereWhenItOpensAgain) {
  start_app({"--image", image_.string()});
  const auto before = settled_presets_area();

  // The preset name field sits above the two built-in presets (each with its Scout-mode note) at
  // the foot of the scrolled panel; type a name and press Enter.
  move_to(220, 678);
  click(1);
  std::this_thread::sleep_for(300ms);
  for (const char c : std::string{"zqkept"}) key(XStringToKeysym(std::string(1, c).c_str()));
  key(XK_Return);
  std::this_thread::sleep_for(500ms);
  move_to(170, 90);  // the panel's title: the field lets go of the focus
  click(1);
  const auto saved = settled_presets_area();
  // Saving adds a line to the list and moves the section up by a row; a caret or a hover highlight
  // changes far fewer pixels.
  EXPECT_GT(differing(before, saved), 0.1) << "the preset did not appear in the list";

  close_window();
  ASSERT_EQ(wait_exit(app_, 15s), 0);
  EXPECT_TRUE(stored("zqkept")) << "nothing under " << data_dir_ / "web" << " holds the preset";

  start_app({"--image", image_.string()});
  const auto reopened = settled_presets_area();
  int width = 0, height = 0;
  const auto shot = std::filesystem::path{QUORVANE_BINARY_DIR} / "window-presets-reopened.png";
  const auto rgb = capture(width, height);
  write_png(shot, width, height, rgb);
  // The reopened panel is the saved one, not the one before: a caret, a hover highlight or a
  // scroll position a row off changes some pixels, so it is judged against the difference the
  // preset itself makes.
  const double from_saved = differing(saved, reopened), from_before = differing(before, reopened);
  EXPECT_GT(from_before, 0.1) << "see " << shot;
  EXPECT_LT(from_saved, from_before / 2) << "see " << shot;
}

// Once a read is shown the title says how many players it holds, as the command line counts them.
TEST_F(WindowStorageTest, TitleCountsThePlayersOfTheReadShown) {
  std::string read;
  if (FILE* pipe = popen((std::string{QUORVANE_BINARY_DIR} + "/quorvane read --image " + image_.string()).c_str(), "r")) {
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) read.append(buffer, got);
    pclose(pipe);
  }
  const auto key = read.rfind("\"count\":");
  ASSERT_NE(key, std::string::npos) << "quorvane read gave no count";
  const long count = std::strtol(read.c_str() + key + 8, nullptr, 10);
  ASSERT_GT(count, 0);
  ASSERT_LT(count, 1000);  // no thousands separator in the expected title

  start_app({"--image", image_.string()});
  const std::string expected = "Quorvane \u2014 " + std::to_string(count) + " players";
  EXPECT_TRUE(eventually([&] { return title_of(window_) == expected; }, 60s))
      << "title \"" << title_of(window_) << "\", expected \"" << expected << "\"";
  close_window();
  EXPECT_EQ(wait_exit(app_, 15s), 0);
}

}  // namespace
#else
TEST(WindowTest, NeedsTheDesktopWindow) { GTEST_SKIP() << "built without GTK/WebKit or Xlib"; }
#endif
