/*
 * Turns the command-line words into an optional image path, checks that file, then hands it to the
 * desktop window, with the loopback server as the fallback.
 */
#include "app/app.hpp"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "app/loopback_app.hpp"
#include "app/window.hpp"
#include "base/args.hpp"
#include "platform/desktop.hpp"
#include "platform/display.hpp"
#include "reader/mapped_file.hpp"

namespace quorvane::app {

int run_app(std::span<const std::string_view> args, WindowRunner window) {
  std::optional<std::filesystem::path> image;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const auto file = base::option_value(args, i, "--image");
    if (file && !file->empty()) {
      // A repeated --image overwrites the earlier path, so the last one wins.
      image = std::filesystem::path{*file};
    } else {
      // One line, in the command line's words (quorvane --help lists the commands).
      const std::string word(args[i]);
      // A set file is empty here, because a non-empty one took the branch above.
      const std::string problem = file                     ? "--image needs a file"
                                  : word.starts_with('-') ? "unknown option “" + word + "”"
                                                          : "unknown command “" + word + "”";
      std::fprintf(stderr, "quorvane: %s (see “quorvane --help”)\n", problem.c_str());
      return 2;
    }
  }
  if (image) {
    // Checked before either front end starts, so an unusable image ends with status 1, while a bad
    // command line gives 2.
    if (const auto why = reader::not_a_regular_file(*image)) {
      std::fprintf(stderr, "quorvane: cannot read the memory image %s: %s\n", image->string().c_str(), why->c_str());
      return 1;
    }
  }

  // Any status, even 0, ends the run here; only an empty one goes on to the loopback server.
  if (const auto status = window(image)) return *status;
  // A browser cannot be opened without a display either.
  const bool display = platform::has_display() && !platform::display_unavailable();
  return run_loopback_app({.port = std::nullopt, .image = image, .open_browser = display, .app_window = display});
}

}  // namespace quorvane::app
