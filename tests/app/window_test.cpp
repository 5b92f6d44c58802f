// The desktop window as a user meets it: the real program on its own Xvfb screen, looked at through
// Xlib. Skipped where the program was built without a window or Xvfb is not installed.
#include <gtest/gtest.h>

#if QUORVANE_WINDOW_TEST
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int keep_fd = -1) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (keep_fd >= 0) posix_spawn_file_actions_adddup2(&actions, keep_fd, keep_fd);
  pid_t pid = -1;
  const int error = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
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
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    xvfb_ = spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                   std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24", "-nolisten", "tcp"},
                  {"PATH=/usr/bin:/bin"}, fds[1]);
    close(fds[1]);
    ASSERT_GT(xvfb_, 0);
    char number[16] = {};
    ASSERT_GT(read(fds[0], number, sizeof number - 1), 0) << "Xvfb did not start";
    close(fds[0]);
    display_name_ = ":" + std::string{number, std::strcspn(number, "\n")};
    display_ = XOpenDisplay(display_name_.c_str());
    ASSERT_NE(display_, nullptr);

    std::vector<std::string> env{"DISPLAY=" + display_name_, "ASAN_OPTIONS=detect_leaks=0",
                                 "PATH=/usr/bin:/bin", "XDG_RUNTIME_DIR=" + std::filesystem::temp_directory_path().string()};
    if (const char* home = std::getenv("HOME")) env.push_back(std::string{"HOME="} + home);
    app_ = spawn({std::string{QUORVANE_BINARY_DIR} + "/quorvane"}, env);
    ASSERT_GT(app_, 0);
    ASSERT_TRUE(eventually([&] { return (window_ = find_main_window()) != 0; }, 30s)) << "no Quorvane window appeared";
  }

  void TearDown() override {
    if (app_ > 0 && wait_exit(app_, 0ms) < 0) {
      kill(app_, SIGKILL);
      wait_exit(app_, 5s);
    }
    if (display_) XCloseDisplay(display_);
    if (xvfb_ > 0) {
      kill(xvfb_, SIGTERM);
      wait_exit(xvfb_, 5s);
    }
  }

  Window find_main_window() {
    Window root_return, parent;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root_return, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
      char* name = nullptr;
      XWindowAttributes attributes;
      if (XFetchName(display_, children[i], &name) && name && std::string{name} == "Quorvane" &&
          XGetWindowAttributes(display_, children[i], &attributes) && attributes.map_state == IsViewable) {
        found = children[i];
      }
      if (name) XFree(name);
    }
    if (children) XFree(children);
    return found;
  }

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

  pid_t xvfb_ = -1;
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

  // The window manager's close button sends WM_DELETE_WINDOW.
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = window_;
  close.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  close.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, window_, False, NoEventMask, &close);
  XFlush(display_);
  EXPECT_EQ(wait_exit(app_, 15s), 0);
}

}  // namespace
#else
TEST(WindowTest, NeedsTheDesktopWindow) { GTEST_SKIP() << "built without GTK/WebKit or Xlib"; }
#endif
