#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "protocol/emitter.hpp"
#include "protocol/wire.hpp"
#include "base/args.hpp"
#include "cli/cli.hpp"
#include "commands/history.hpp"
#include "commands/locators.hpp"
#include "commands/read_players.hpp"
#include "platform/process.hpp"

namespace quorvane::cli {
namespace {

// Writes each event as one line, as it happens, so a caller piping the output sees progress live.
class LineEmitter final : public protocol::EventEmitter {
 public:
  void emit(std::string_view event, std::string_view payload_json) noexcept override {
    try {
      std::string line = protocol::event_line(event, payload_json);
      line += '\n';
      std::fwrite(line.data(), 1, line.size(), stdout);
      std::fflush(stdout);
    } catch (...) {
      // An event that cannot be written is dropped; the read goes on.
    }
  }
};

}  // namespace

int cmd_read(std::span<const std::string_view> args) {
  std::optional<std::filesystem::path> image;
  bool events = false;
  bool record_history = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--events") {
      events = true;
    } else if (arg == "--record-history") {
      record_history = true;
    } else if (const auto file = base::option_value(args, i, "--image")) {
      if (file->empty()) return usage_error("read", "--image needs a file");
      image = std::filesystem::path(*file);
    } else {
      return usage_error("read", unknown_word_text(arg));
    }
  }
  // The JSON is written byte for byte; no newline translation.
  platform::set_stdout_binary();

  const auto locator = commands::make_game_locator(image);
  LineEmitter lines;
  protocol::SilentEmitter silent;
  // Reads of the game are kept in the history; reads of images only when asked, so tests and the
  // demo leave a user's history alone.
  const bool keep = !image || record_history;
  reader::ReadCoverage coverage;
  const auto players =
      commands::read_player_records(*locator, events ? static_cast<protocol::EventEmitter&>(lines) : silent, &coverage);
  if (!players) {
    std::fprintf(stderr, "%s\n", players.error().c_str());
    return 1;
  }
  if (const auto incomplete = commands::incomplete_read_text(coverage)) std::fprintf(stderr, "%s\n", incomplete->c_str());
  // Written as it is made: the answer of a large read never sits in memory whole.
  protocol::write_json(protocol::ReadResult{.players = *players, .coverage = coverage},
                       [](std::string_view piece) { std::fwrite(piece.data(), 1, piece.size(), stdout); });
  std::fputc('\n', stdout);
  if (std::fflush(stdout) != 0) {
    std::perror("quorvane read: writing the result");
    return 1;
  }
  if (keep) {
    // The answer is whole: whoever reads it sees its end now, not once the history is saved.
    std::fclose(stdout);
    commands::record_read(*players);
  }
  return 0;
}

}  // namespace quorvane::cli
