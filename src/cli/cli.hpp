#pragma once
#include <filesystem>
#include <functional>
#include <optional>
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

// Runs the sub-command named by args[0] and gives its exit status; nothing when args[0] names
// none, so the caller can open the application instead.
std::optional<int> run(std::span<const std::string_view> args, const ServeApp& serve);

}  // namespace quorvane::cli
