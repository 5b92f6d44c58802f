#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/process.hpp"
#include "platform/relaunch.hpp"

extern char** environ;

namespace quorvane::platform {

namespace {

constexpr const char* kSocketVariable = "QUORVANE_LOOPBACK_SOCKET";

// Where the program was started from, taken before anything can replace it: after an installed
// update /proc/self/exe still names the old, removed file, while this path holds the new program.
const std::string started_from = [] {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}();

}  // namespace

std::string relaunch_self(const std::vector<std::string>& extra_environment, const std::vector<std::uintptr_t>& inherited) {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string cmdline{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (cmdline.empty()) return "cannot read this program's command line";

  std::vector<std::string> words;
  for (std::size_t start = 0; start < cmdline.size();) {
    const std::size_t end = cmdline.find('\0', start);
    words.emplace_back(cmdline.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  std::vector<std::string> environment_strings(extra_environment);
  std::vector<char*> envp;
  for (std::string& entry : environment_strings) envp.push_back(entry.data());
  for (char** entry = environ; entry && *entry; ++entry) envp.push_back(*entry);
  envp.push_back(nullptr);

  // Sockets and files of this run must not leak into the next one, except what it is meant to take
  // over (the listening socket, whose port must never be free in between).
  ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
  for (const std::uintptr_t fd : inherited) ::fcntl(static_cast<int>(fd), F_SETFD, 0);
  if (!started_from.empty() && ::access(started_from.c_str(), X_OK) == 0) {
    ::execve(started_from.c_str(), argv.data(), envp.data());
  }
  ::execve("/proc/self/exe", argv.data(), envp.data());
  return std::string{"cannot start the program again: "} + std::strerror(errno);
}

bool pass_socket(std::uintptr_t socket, std::vector<std::string>& extra_environment,
                 std::vector<std::uintptr_t>& inherited) {
  // The descriptor keeps its number across execve, so the number is all the next start needs.
  extra_environment.push_back(std::string{kSocketVariable} + "=" + std::to_string(socket));
  inherited.push_back(socket);
  return true;
}

std::optional<std::string> socket_handover_unavailable() { return std::nullopt; }

std::optional<std::uintptr_t> take_passed_socket() {
  const auto value = take_environment(kSocketVariable);
  if (!value) return std::nullopt;
  int fd = -1;
  const auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), fd);
  if (error != std::errc{} || end != value->data() + value->size() || fd < 0) return std::nullopt;
  return static_cast<std::uintptr_t>(fd);
}

}  // namespace quorvane::platform
