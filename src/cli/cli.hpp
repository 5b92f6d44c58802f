#pragma once
#include <filesystem>
#include <functional>
#include <cstdint>
#include <optional>
#include <string>
#include <span>
#include <string_view>

namespace quorvane::cli {

// What `quorvane serve` asks of the loopback app, which lives above the command line.
struct ServeOptions {
  std::optional<unsigned short> port;  // nothing: the app's own default
  std::optional<std::filesystem::path> image;
  bool open_browser = true;
  bool record_history = false;
};
using ServeApp = std::function<int(const ServeOptions&)>;

// Sub-commands of the command line. Each takes the words after its own name and returns the
// process exit status.
int cmd_read(std::span<const std::string_view> args);
int cmd_status(std::span<const std::string_view> args);
int cmd_detect(std::span<const std::string_view> args);
int cmd_dump(std::span<const std::string_view> args);
int cmd_serve(std::span<const std::string_view> args, const ServeApp& serve);
int cmd_update(std::span<const std::string_view> args);
int cmd_history(std::span<const std::string_view> args);
int cmd_doctor(std::span<const std::string_view> args);

// True for the app and every sub-command that may open the game process (serve, read, status,
// dump, and any added later); false for those that never do or must run without it: detect,
// update (its installer may need to raise privileges), doctor (it reports on the guard itself)
// and history. The write guard goes up before any thread starts.
bool needs_write_guard(std::span<const std::string_view> args);

// The words every command's errors and help share.
inline constexpr std::string_view kExitStatusText =
    "Exit status: 0 when the command did what it was asked, 1 when it failed, 2 when its words were wrong.\n";
// The whole command list (quorvane --help), and one command's usage and options (quorvane help NAME).
std::string help_text();
std::optional<std::string> command_help_text(std::string_view name);
// Prints one line, "quorvane COMMAND: problem (see “quorvane help COMMAND”)", and gives 2, the
// exit status of a command line that is wrong. An empty command is the program itself.
int usage_error(std::string_view command, std::string_view problem);
// "unknown option “--x”" for a word that looks like an option, "unexpected argument “x”" otherwise.
std::string unknown_word_text(std::string_view word);
// A whole decimal number of T's full range, without sign; nothing for anything else.
template <class T>
std::optional<T> whole_number(std::string_view text);

// Runs the sub-command named by args[0] and gives its exit status; nothing when args[0] names
// none, so the caller can open the application instead.
std::optional<int> run(std::span<const std::string_view> args, const ServeApp& serve);

}  // namespace quorvane::cli
