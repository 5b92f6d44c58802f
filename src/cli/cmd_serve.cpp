/*
 * Turns the arguments into a set of options and hands them to the serve function the caller passed
 * in, whose result becomes the exit code. Options that are not given keep their defaults.
 */
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>

#include "base/args.hpp"
#include "cli/cli.hpp"
#include "reader/mapped_file.hpp"

namespace quorvane::cli {

namespace {

int usage(const std::string& problem) { return usage_error("serve", problem); }

}  // namespace

int cmd_serve(std::span<const std::string_view> args, const ServeApp& serve) {
  ServeOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--no-open") {
      options.open_browser = false;
    } else if (arg == "--record-history") {
      options.record_history = true;
    } else if (const auto image = base::option_value(args, i, "--image")) {
      if (image->empty()) return usage("--image needs a value");
      options.image = std::filesystem::path{*image};
    } else if (const auto value = base::option_value(args, i, "--port")) {
      if (value->empty()) return usage("--port needs a value");
      // The 16-bit type sets the upper limit, so 70000 is refused, while 0 is a valid choice.
      const auto port = whole_number<std::uint16_t>(*value);
      if (!port) return usage("--port takes a number from 0 to 65535, not “" + std::string{*value} + "”");
      options.port = *port;
    } else {
      return usage(unknown_word_text(arg));
    }
  }
  // Checked before serving starts, so an unusable image path ends the command with a plain message
  // and exit code 1.
  if (options.image) {
    if (const auto why = reader::not_a_regular_file(*options.image)) {
      std::fprintf(stderr, "quorvane serve: cannot read the memory image %s: %s\n", options.image->string().c_str(), why->c_str());
      return 1;
    }
  }
  return serve(options);
}

}  // namespace quorvane::cli
