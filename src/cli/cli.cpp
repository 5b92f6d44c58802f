#include "cli/cli.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <string>
#include <utility>

#include "base/version.hpp"

namespace quorvane::cli {

namespace {

struct CommandHelp {
  std::string_view name;
  std::string_view usage;    // the words after "quorvane NAME"
  std::string_view summary;  // one line
  std::string_view details;  // the options, one per line; may be empty
};

constexpr std::array<CommandHelp, 9> kHelp{{
    {"read", "[--image FILE] [--events] [--record-history]", "one read of the game; prints the result as one line of JSON",
     "  --image FILE       read a memory image (.qvmem) instead of the running game\n"
     "  --events           print every event of the read first, one line each\n"
     "  --record-history   keep a read of an image in the history (reads of the game always are)\n"},
    {"serve", "[--port N] [--image FILE] [--no-open] [--record-history]", "serve the app on 127.0.0.1 and print its address",
     "  --port N           the port, 0 to 65535 (0: any free one); Quorvane's own port when not given\n"
     "  --image FILE       read a memory image instead of the running game\n"
     "  --no-open          do not open the address in the browser\n"
     "  --record-history   keep reads of the image in the history\n"},
    {"status", "", "whether the game is running, as JSON", ""},
    {"detect", "", "where Steam installed the game, as JSON", ""},
    {"dump", "[--pid N] -o FILE", "record the game's readable memory into an image file",
     "  --pid N            record process N, whatever it is called (default: the running game)\n"
     "  -o, --output FILE  the image to write; it appears only once it is whole\n"},
    {"update", "[--check]", "check for, download, verify and install an update",
     "  --check            only say whether an update is available\n"},
    {"history", "[diff A B [--top N] | player UID | forget ID] [--json]", "the reads kept in the development history",
     "  (nothing)          the kept reads, newest first\n"
     "  diff A B           the players that changed between reads A and B\n"
     "  --top N            with diff: only the N largest changes either way\n"
     "  player UID         one player's ability, potential and value over the kept reads\n"
     "  forget ID          remove read ID and everything only it referred to\n"
     "  --json             the answer the interface receives\n"},
    {"doctor", "[--json]", "check what a read needs, with a fix for every line that fails",
     "  --json             the checks as JSON\n"},
    {"help", "[COMMAND]", "list the commands, or one command's options", ""},
}};

const CommandHelp* find_help(std::string_view name) {
  const auto at = std::find_if(kHelp.begin(), kHelp.end(), [&](const CommandHelp& h) { return h.name == name; });
  return at == kHelp.end() ? nullptr : &*at;
}

std::string quoted(std::string_view word) { return "“" + std::string(word) + "”"; }

}  // namespace

std::string help_text() {
  std::string text =
      "usage: quorvane [--image FILE]        open the app (desktop window; loopback server when no display)\n"
      "       quorvane COMMAND [OPTIONS]\n"
      "       quorvane --version | --help | help COMMAND\n\ncommands:\n";
  for (const auto& h : kHelp) {
    std::string name(h.name);
    name.resize(9, ' ');
    text += "  " + name + std::string(h.summary) + "\n";
  }
  text += "\n“quorvane help COMMAND” lists a command's options.\n" + std::string(kExitStatusText);
  return text;
}

std::optional<std::string> command_help_text(std::string_view name) {
  const auto* h = find_help(name);
  if (!h) return std::nullopt;
  std::string text = "usage: quorvane " + std::string(h->name) + (h->usage.empty() ? "" : " ") + std::string(h->usage) +
                     "\n" + std::string(h->summary) + "\n";
  if (!h->details.empty()) text += "\n" + std::string(h->details);
  return text;
}

int usage_error(std::string_view command, std::string_view problem) {
  const std::string name = command.empty() ? "quorvane" : "quorvane " + std::string(command);
  const std::string help = command.empty() ? "quorvane --help" : "quorvane help " + std::string(command);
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
  if (text.empty() || text.front() == '-' || text.front() == '+' || error != std::errc{} || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}
template std::optional<std::uint16_t> whole_number(std::string_view);
template std::optional<std::uint32_t> whole_number(std::string_view);
template std::optional<std::uint64_t> whole_number(std::string_view);
template std::optional<std::int64_t> whole_number(std::string_view);

bool needs_write_guard(std::span<const std::string_view> args) {
  static constexpr std::array<std::string_view, 9> kUnguarded{"detect", "update",  "doctor", "history", "--version",
                                                              "version", "--help", "-h",     "help"};
  return args.empty() || std::find(kUnguarded.begin(), kUnguarded.end(), args[0]) == kUnguarded.end();
}

std::optional<int> run(std::span<const std::string_view> args, const ServeApp& serve) {
  using Handler = int (*)(std::span<const std::string_view>);
  static constexpr std::array<std::pair<std::string_view, Handler>, 7> kCommands{{
      {"read", cmd_read},
      {"status", cmd_status},
      {"detect", cmd_detect},
      {"dump", cmd_dump},
      {"update", cmd_update},
      {"history", cmd_history},
      {"doctor", cmd_doctor},
  }};
  if (args.empty()) return std::nullopt;
  const auto rest = args.subspan(1);
  if (args[0] == "--version" || args[0] == "version") {
    if (!rest.empty()) return usage_error("", unknown_word_text(rest[0]) + " after " + quoted(args[0]));
    std::printf("quorvane %.*s\n", static_cast<int>(base::kVersion.size()), base::kVersion.data());
    return 0;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    if (rest.empty()) {
      std::fputs(help_text().c_str(), stdout);
      return 0;
    }
    if (rest.size() > 1) return usage_error("help", unknown_word_text(rest[1]));
    const auto text = command_help_text(rest[0]);
    if (!text) return usage_error("help", "there is no command " + quoted(rest[0]));
    std::fputs(text->c_str(), stdout);
    return 0;
  }
  const bool is_command = args[0] == "serve" || std::ranges::any_of(kCommands, [&](const auto& c) { return c.first == args[0]; });
  if (!is_command) return std::nullopt;
  // "quorvane COMMAND --help" anywhere among its words.
  if (std::ranges::any_of(rest, [](std::string_view word) { return word == "--help" || word == "-h"; })) {
    std::fputs(command_help_text(args[0])->c_str(), stdout);
    return 0;
  }
  if (args[0] == "serve") return cmd_serve(rest, serve);
  for (const auto& [name, handler] : kCommands) {
    if (args[0] == name) return handler(rest);
  }
  return std::nullopt;
}

}  // namespace quorvane::cli
