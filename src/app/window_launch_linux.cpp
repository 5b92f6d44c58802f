// The window is a program of its own, quorvane-window, installed next to quorvane: the command line
// and the loopback app then start without loading GTK and WebKit. Opening a window replaces this
// process with that program, so the process id, the standard streams and the exit status stay the
// ones the caller knows.
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "app/window.hpp"
#include "platform/desktop.hpp"
#include "platform/display.hpp"

namespace quorvane::app {

std::optional<int> run_window(const std::optional<std::filesystem::path>& image) {
  if (!platform::has_display()) {
    std::fputs(kNoDisplayMessage, stderr);
    return std::nullopt;
  }
  // A display that is named but does not answer would only fail the window later.
  if (auto why = platform::display_unavailable()) {
    why->front() = static_cast<char>(std::tolower(static_cast<unsigned char>(why->front())));
    std::fprintf(stderr, "quorvane: %s; serving the front end on loopback instead\n", why->c_str());
    return std::nullopt;
  }
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  const auto shell = (error ? std::filesystem::path{} : self.parent_path()) / "quorvane-window";
  // Named quorvane, so the window's class matches the desktop entry and its title bar.
  std::vector<std::string> words{"quorvane"};
  if (image) words.insert(words.end(), {"--image", image->string()});
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);
  ::execv(shell.c_str(), argv.data());
  std::fprintf(stderr, "quorvane: cannot start the desktop window %s (%s); serving the front end on loopback instead\n",
               shell.c_str(), std::strerror(errno));
  return std::nullopt;
}

}  // namespace quorvane::app
