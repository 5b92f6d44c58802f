// quorvane dump: records the running game's readable memory into a .qvmem image, so a user can
// attach a reproducible capture to a bug report and anyone can replay it with --image.
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <optional>
#include <string>

#include "cli/cli.hpp"
#include "commands/read_players.hpp"
#include "reader/game_process.hpp"
#include "reader/image_dump.hpp"

namespace quorvane::cli {

namespace {

int usage(const std::string& problem) { return usage_error("dump", problem); }

std::optional<std::uint32_t> parse_pid(std::string_view text) {
  const auto pid = whole_number<std::uint32_t>(text);
  return pid && *pid != 0 ? pid : std::nullopt;
}

// The reader speaks of the game; a process named with --pid may be any program.
std::string naming_the_process(std::string text, std::uint32_t pid) {
  const std::string as_game = "fm.exe (pid " + std::to_string(pid) + ")";
  const std::string as_named = "process " + std::to_string(pid);
  for (auto at = text.find(as_game); at != std::string::npos; at = text.find(as_game, at + as_named.size())) {
    text.replace(at, as_game.size(), as_named);
  }
  constexpr std::string_view kNotRunning = "Football Manager 26 is not running: ";
  if (text.starts_with(kNotRunning)) text.erase(0, kNotRunning.size());
  return text;
}

std::string mebibytes(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text;
}

// One line kept up to date on a terminal; elsewhere (a log, a pipe) a line at every tenth.
class ProgressLine {
 public:
  explicit ProgressLine(std::string what) : what_(std::move(what)), terminal_(::isatty(STDERR_FILENO) == 1) {}

  void update(const reader::DumpProgress& progress) {
    const auto tenth = progress.total == 0 ? 10 : progress.bytes * 10 / progress.total;
    const bool finished = progress.region == progress.regions && progress.bytes == progress.total;
    if (terminal_ ? (++calls_ % 16 != 0 && !finished) : (tenth == last_tenth_ && !finished)) return;
    if (!terminal_ && finished && printed_finish_) return;
    last_tenth_ = tenth;
    printed_finish_ = finished;
    std::fprintf(stderr, "%sRecording %s: region %llu of %llu, %s of %s%s", terminal_ ? "\r" : "", what_.c_str(),
                 static_cast<unsigned long long>(progress.region), static_cast<unsigned long long>(progress.regions),
                 mebibytes(progress.bytes).c_str(), mebibytes(progress.total).c_str(), terminal_ ? "\033[K" : "\n");
    std::fflush(stderr);
  }

  void end() {
    if (terminal_) std::fputs("\n", stderr);
  }

 private:
  std::string what_;
  bool terminal_;
  std::uint64_t calls_ = 0;
  std::uint64_t last_tenth_ = UINT64_MAX;
  bool printed_finish_ = false;
};

}  // namespace

int cmd_dump(std::span<const std::string_view> args) {
  std::optional<std::uint32_t> pid;
  std::optional<std::string> output;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const auto option = args[i];
    if ((option == "--pid" || option == "-o" || option == "--output") && i + 1 == args.size()) {
      return usage(std::string(option) + " needs a value");
    }
    if (option == "--pid") {
      pid = parse_pid(args[++i]);
      if (!pid) return usage("“" + std::string(args[i]) + "” is not a process id");
    } else if (option == "-o" || option == "--output") {
      output = std::string(args[++i]);
    } else {
      return usage(unknown_word_text(option));
    }
  }
  if (!output) return usage("say where to write the image with -o FILE");

  // A process named on the command line is recorded whatever it is called.
  const bool named = pid.has_value();
  if (!pid) pid = reader::find_game_process();
  if (!pid) {
    std::fprintf(stderr, "%s\n", commands::kNotRunningText);
    return 1;
  }
  // Before the game is opened: a target that cannot take an image is said at once.
  if (const auto unusable = reader::unusable_target(*output)) {
    std::fprintf(stderr, "quorvane dump: %s\n", unusable->c_str());
    return 1;
  }
  auto game = reader::open_game_process(*pid);
  if (!game) {
    std::fprintf(stderr, "%s\n", (named ? naming_the_process(game.error(), *pid) : game.error()).c_str());
    return 1;
  }

  const auto what = (named ? "process " : "fm.exe (pid ") + std::to_string(*pid) + (named ? "" : ")");
  ProgressLine line(what);
  const auto summary = reader::dump_image(**game, *output, [&](const reader::DumpProgress& p) { line.update(p); });
  line.end();
  (*game)->close();
  if (!summary) {
    std::fprintf(stderr, "%s\n", summary.error().c_str());
    return 1;
  }
  std::fprintf(stderr, "Recorded %s of %s in %llu regions into %s", mebibytes(summary->recorded_bytes).c_str(),
               what.c_str(), static_cast<unsigned long long>(summary->regions), output->c_str());
  if (summary->unreadable_stretches > 0) {
    std::fprintf(stderr, "; %llu stretches (%s) could not be read and are marked unreadable",
                 static_cast<unsigned long long>(summary->unreadable_stretches),
                 mebibytes(summary->unreadable_bytes).c_str());
  }
  std::fputs(".\n", stderr);
  return 0;
}

}  // namespace quorvane::cli
