#include "app/app.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/window.hpp"
#include "app/loopback_app.hpp"

namespace quorvane::app {

namespace {

bool has_display() {
  const auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
  };
  return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

}  // namespace

int run_app(std::span<const std::string_view> args) {
  std::optional<std::filesystem::path> image;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--image" && i + 1 < args.size()) {
      image = std::filesystem::path{args[++i]};
    } else {
      std::fprintf(stderr,
                   "quorvane: unknown argument \"%.*s\"\n"
                   "usage: quorvane [--image FILE]\n"
                   "       quorvane read|status|detect|dump|serve … (see the README)\n",
                   static_cast<int>(args[i].size()), args[i].data());
      return 2;
    }
  }
  if (image) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(*image, error)) {
      std::fprintf(stderr, "quorvane: cannot read the memory image %s: no such file\n", image->c_str());
      return 1;
    }
  }

#if QUORVANE_HAVE_GTK
  if (has_display()) return run_window(image);
  std::fputs("quorvane: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); serving the front end on "
             "loopback instead\n",
             stderr);
#else
  std::fputs("quorvane: this build has no desktop window; serving the front end on loopback instead\n", stderr);
  (void)has_display;
#endif
  // A browser cannot be opened without a display either.
  return run_loopback_app({.port = 0, .image = image, .open_browser = has_display()});
}

}  // namespace quorvane::app
