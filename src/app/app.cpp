#include "app/app.hpp"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "app/loopback_app.hpp"
#include "app/window.hpp"
#include "base/args.hpp"
#include "platform/desktop.hpp"

namespace quorvane::app {

int run_app(std::span<const std::string_view> args, WindowRunner window) {
  std::optional<std::filesystem::path> image;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (const auto file = base::option_value(args, i, "--image"); file && !file->empty()) {
      image = std::filesystem::path{*file};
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
      std::fprintf(stderr, "quorvane: cannot read the memory image %s: no such file\n", image->string().c_str());
      return 1;
    }
  }

  if (const auto status = window(image)) return *status;
  // A browser cannot be opened without a display either.
  return run_loopback_app({.port = std::nullopt,
                           .image = image,
                           .open_browser = platform::has_display(),
                           .app_window = platform::has_display()});
}

}  // namespace quorvane::app
