#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>

#include "base/args.hpp"
#include "cli/cli.hpp"

namespace quorvane::cli {

namespace {

int usage(const std::string& problem) {
  std::fprintf(stderr, "quorvane serve: %s\nusage: quorvane serve [--port N] [--image FILE] [--no-open] [--record-history]\n",
               problem.c_str());
  return 2;
}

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
      unsigned short port = 0;
      const auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), port);
      if (error != std::errc{} || end != value->data() + value->size()) {
        return usage("--port takes a number from 0 to 65535, not \"" + std::string{*value} + "\"");
      }
      options.port = port;
    } else {
      return usage("unknown argument \"" + std::string{arg} + "\"");
    }
  }
  if (options.image) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(*options.image, error)) {
      std::fprintf(stderr, "quorvane serve: cannot read the memory image %s: no such file\n", options.image->string().c_str());
      return 1;
    }
  }
  return serve(options);
}

}  // namespace quorvane::cli
