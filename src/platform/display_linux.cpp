// A display is tried the way the toolkit tries it: a Wayland compositor's socket first, then the X
// server, which is opened through libX11 (loaded only for the check, so nothing else pays for it).
#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/display.hpp"

namespace quorvane::platform {
namespace {

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool wayland_answers(const std::string& display) {
  const auto runtime = variable("XDG_RUNTIME_DIR");
  const auto path = display.starts_with('/') ? display : runtime.empty() ? std::string() : runtime + "/" + display;
  sockaddr_un address{};
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// Nothing when the X server named by DISPLAY can be opened; otherwise why not.
std::optional<std::string> x_unavailable(const std::string& display) {
  void* x11 = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
  if (!x11) return "the display " + display + " cannot be opened: libX11 is not installed";
  using Open = void* (*)(const char*);
  using Close = int (*)(void*);
  const auto open = reinterpret_cast<Open>(::dlsym(x11, "XOpenDisplay"));
  const auto close = reinterpret_cast<Close>(::dlsym(x11, "XCloseDisplay"));
  std::optional<std::string> why;
  if (!open || !close) {
    why = "the display " + display + " cannot be opened: libX11 is unusable";
  } else if (void* connection = open(display.c_str())) {
    close(connection);
  } else {
    why = "the display " + display + " (DISPLAY) cannot be opened";
  }
  ::dlclose(x11);
  return why;
}

}  // namespace

std::optional<std::string> display_unavailable() {
  const auto wayland = variable("WAYLAND_DISPLAY");
  const auto x = variable("DISPLAY");
  if (wayland.empty() && x.empty()) return "No display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
  if (!wayland.empty() && wayland_answers(wayland)) return std::nullopt;
  if (x.empty()) return "The display " + wayland + " (WAYLAND_DISPLAY) does not answer";
  auto why = x_unavailable(x);
  if (!why) return std::nullopt;
  why->front() = 'T';
  if (!wayland.empty()) *why += ", and the display " + wayland + " (WAYLAND_DISPLAY) does not answer";
  return why;
}

}  // namespace quorvane::platform
