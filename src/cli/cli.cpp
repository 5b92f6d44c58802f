/*
 * Finds the sub-command named by the first word and runs it, with lookup, help and the write guard
 * all answered from one static table, so a new command needs one entry there. run handles help and
 * version itself and passes other commands the words after their name. A first word the table does
 * not know gives no status, which leaves the decision to the caller. Wrong words end in
 * usage_error, which prints to stderr and yields status 2.
 */
#include "cli/cli.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <string>
#include <utility>

#include "base/command_table.hpp"
#include "base/version.hpp"

namespace quorvane::cli {

namespace {

enum class Kind {
  command,  // runs with the words after its name; "--help" among them shows its usage instead
  help,
  version,
};

// Every word the command line answers to, once: its help and whether it needs the write guard.
struct Command {
  std::string_view name;
  std::array<std::string_view, 2> aliases;  // further words for the same command
  std::string_view usage;    // the words after "quorvane NAME"
  std::string_view summary;  // one line; empty: not in the list of commands
  std::string_view details;  // the options, one per line; may be empty
  bool guarded;              // may open the game process (see needs_write_guard)
  Kind kind = Kind::command;
  // Stays null for help and version, which return from run before the call; an entry of
  // Kind::command must set it.
  int (*run)(std::span<const std::string_view> args, const ServeApp& serve) = nullptr;
};

// Adapts a command that has no use for the serve app to the table's function type. Run is a
// template argument, so each command gets its own plain function pointer; cmd_serve has the full
// signature and goes in directly.
template <int (*Run)(std::span<const std::string_view>)>
int plain(std::span<const std::string_view> args, const ServeApp&) {
  return Run(args);
}

const base::CommandTable<Command>& commands() {
  // Built on the first call and kept until the program ends, so the reference handed out stays
  // good.
  static const base::CommandTable<Command> table{
      {"read", {}, "[--image FILE] [--events] [--record-history]", "one read of the game; prints the result as one line of JSON",
       "  --image FILE       read a memory image (.qvmem) instead of the running game\n"
       "  --events           print every event of the read first, one line each\n"
       "  --record-history   keep a read of an image in the history (reads of the game always are)\n",
       true, Kind::command, plain<cmd_read>},
      {"serve", {}, "[--port N] [--image FILE] [--no-open] [--record-history]", "serve the app on 127.0.0.1 and print its address",
       "  --port N           the port, 0 to 65535 (0: any free one); Quorvane's own port when not given\n"
       "  --image FILE       read a memory image instead of the running game\n"
       "  --no-open          do not open the address in the browser\n"
       "  --record-history   keep reads of the image in the history\n",
       true, Kind::command, cmd_serve},
      {"status", {}, "", "whether the game is running, as JSON", "", true, Kind::command, plain<cmd_status>},
      {"detect", {}, "", "where Steam installed the game, as JSON", "", false, Kind::command, plain<cmd_detect>},
      {"dump", {}, "[--pid N] -o FILE", "record the game's readable memory into an image file",
       "  --pid N            record process N, whatever it is called (default: the running game)\n"
       "  -o, --output FILE  the image to write; it appears only once it is whole\n",
       true, Kind::command, plain<cmd_dump>},
      {"update", {}, "[--check]", "check for, download, verify and install an update",
       "  --check            only say whether an update is available\n", false, Kind::command, plain<cmd_update>},
      {"history", {}, "[diff A B [--top N] | player UID | forget ID] [--json]", "the reads kept in the development history",
       "  (nothing)          the kept reads, newest first\n"
       "  diff A B           the players that changed between reads A and B\n"
       "  --top N            with diff: only the N largest changes either way\n"
       "  player UID         one player's ability, potential and value over the kept reads\n"
       "  forget ID          remove read ID and everything only it referred to\n"
       "  --json             the answer the interface receives\n",
       false, Kind::command, plain<cmd_history>},
      {"doctor", {}, "[--json]", "check what a read needs, with a fix for every line that fails",
       "  --json             the checks as JSON\n", false, Kind::command, plain<cmd_doctor>},
      {"help", {"--help", "-h"}, "[COMMAND]", "list the commands, or one command's options", "", false, Kind::help},
      {"version", {"--version"}, "", "", "", false, Kind::version},
  };
  return table;
}

// A listed command by its own name (not an alias).
const Command* find_help(std::string_view name) {
  const auto* command = commands().find(name);
  // The name comparison turns away "-h" and "--help", and the empty summary turns away "version";
  // both give null here although they are words of the table.
  return command && command->name == name && !command->summary.empty() ? command : nullptr;
}

std::string quoted(std::string_view word) { return "“" + std::string(word) + "”"; }

}  // namespace

std::string help_text() {
  std::string text =
      "usage: quorvane [--image FILE]        open the app (desktop window; loopback server when no display)\n"
      "       quorvane COMMAND [OPTIONS]\n"
      "       quorvane --version | --help | help COMMAND\n\ncommands:\n";
  for (const auto& h : commands().entries()) {
    if (h.summary.empty()) continue;
    std::string name(h.name);
    // Pads to nine columns so the summaries line up: "read" gets five spaces, "history" two.
    // resize also cuts, so a longer name would lose its end and one of nine letters would touch
    // its summary.
    name.resize(9, ' ');
    text += "  " + name + std::string(h.summary) + "\n";
  }
  text += "\n“quorvane help COMMAND” lists a command's options.\n" + std::string(kExitStatusText);
  return text;
}

std::optional<std::string> command_help_text(std::string_view name) {
  const auto* h = find_help(name);
  if (!h) return std::nullopt;
  // The space before the usage is added only when there is one, so "status" gives "usage: quorvane
  // status" with nothing trailing.
  std::string text = "usage: quorvane " + std::string(h->name) + (h->usage.empty() ? "" : " ") + std::string(h->usage) +
                     "\n" + std::string(h->summary) + "\n";
  if (!h->details.empty()) text += "\n" + std::string(h->details);
  return text;
}

int usage_error(std::string_view command, std::string_view problem) {
  const std::string name = command.empty() ? "quorvane" : "quorvane " + std::string(command);
  const std::string help = command.empty() ? "quorvane --help" : "quorvane help " + std::string(command);
  // A string_view need not end in a null byte, so its length is passed as the precision; the two
  // std::string values can use plain %s.
  std::fprintf(stderr, "%s: %.*s (see “%s”)\n", name.c_str(), static_cast<int>(problem.size()), problem.data(), help.c_str());
  return 2;
}

std::string unknown_word_text(std::string_view word) {
  return (word.starts_with('-') ? "unknown option " : "unexpected argument ") + quoted(word);
}

template <class T>
std::optional<T> whole_number(std::string_view text) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The empty test comes first because front() needs a character. from_chars accepts a minus for
  // signed types, hence the sign test for int64_t. Overflow sets error, as "70000" does for
  // uint16_t, and the end comparison refuses leftovers such as the "x" in "80x".
  if (text.empty() || text.front() == '-' || text.front() == '+' || error != std::errc{} || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}
// The template's body is in this source file alone, so a caller elsewhere that needs another type
// must have it listed here or the link fails.
template std::optional<std::uint16_t> whole_number(std::string_view);
template std::optional<std::uint32_t> whole_number(std::string_view);
template std::optional<std::uint64_t> whole_number(std::string_view);
template std::optional<std::int64_t> whole_number(std::string_view);

bool needs_write_guard(std::span<const std::string_view> args) {
  // No words means the application itself opens, and that may read the game.
  if (args.empty()) return true;
  const auto* command = commands().find(args[0]);
  // For an unknown word run returns nothing and the caller may open the application, as with
  // "--image FILE", so the guard is needed there too.
  return !command || command->guarded;
}

std::optional<int> run(std::span<const std::string_view> args, const ServeApp& serve) {
  if (args.empty()) return std::nullopt;
  const auto* command = commands().find(args[0]);
  if (!command) return std::nullopt;
  const auto rest = args.subspan(1);
  switch (command->kind) {
    case Kind::version:
      // The empty command makes the message speak for the program itself: "--version x" reports an
      // unexpected argument “x” after “--version”.
      if (!rest.empty()) return usage_error("", unknown_word_text(rest[0]) + " after " + quoted(args[0]));
      std::printf("quorvane %.*s\n", static_cast<int>(base::kVersion.size()), base::kVersion.data());
      return 0;
    case Kind::help: {
      if (rest.empty()) {
        std::fputs(help_text().c_str(), stdout);
        return 0;
      }
      if (rest.size() > 1) return usage_error("help", unknown_word_text(rest[1]));
      const auto text = command_help_text(rest[0]);
      // Aliases and unlisted commands end here as well, since command_help_text knows listed names
      // only.
      if (!text) return usage_error("help", "there is no command " + quoted(rest[0]));
      std::fputs(text->c_str(), stdout);
      return 0;
    }
    case Kind::command:
      break;
  }
  // "quorvane COMMAND --help" anywhere among its words.
  if (std::ranges::any_of(rest, [](std::string_view word) { return word == "--help" || word == "-h"; })) {
    // Dereferenced unchecked, which relies on every Kind::command entry having a summary and no
    // aliases; one without a summary, or called by an alias, would give an empty optional here.
    // The test comes before the command runs, so a help word among its arguments prevents any of
    // its work.
    std::fputs(command_help_text(args[0])->c_str(), stdout);
    return 0;
  }
  return command->run(rest, serve);
}

}  // namespace quorvane::cli
