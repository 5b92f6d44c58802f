#include "platform/desktop.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace quorvane::platform {

namespace {

struct PrivateFolder {
  std::filesystem::path path;
  bool made = false;  // made for the purpose: removed with the file
};

// The user's runtime folder when it is the private folder it should be; otherwise a private folder
// made for the purpose in the temporary folder.
std::expected<PrivateFolder, std::string> private_folder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
    struct stat info{};
    if (::stat(runtime, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
        (info.st_mode & (S_IRWXG | S_IRWXO)) == 0) {
      return PrivateFolder{runtime, false};
    }
  }
  std::error_code error;
  std::string folder = (std::filesystem::temp_directory_path(error) / "quorvane-XXXXXX").string();
  if (error || !::mkdtemp(folder.data())) return std::unexpected(std::string{"no private folder: "} + std::strerror(errno));
  return PrivateFolder{folder, true};
}

std::string html_attribute(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '"') out += "&quot;";
    else if (c == '<') out += "&lt;";
    else out += c;
  }
  return out;
}

}  // namespace

bool has_display() {
  const auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
  };
  return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

std::expected<void, std::string> open_url(const std::string& url) {
  pid_t pid = 0;
  const char* argv[] = {"xdg-open", url.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  // The browser may outlive us: it gets nothing of ours but the standard streams, whatever a
  // library forgot to mark close-on-exec (a socket held by a browser keeps its port taken).
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  const int error = posix_spawnp(&pid, "xdg-open", &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return std::unexpected(std::string{"xdg-open: "} + std::strerror(error));
  // Reaped on the side, so no zombie is left behind and the caller is not held up.
  std::thread([pid] {
    int status = 0;
    ::waitpid(pid, &status, 0);
  }).detach();
  return {};
}

std::expected<std::filesystem::path, std::string> open_private_url(const std::string& url, bool app_window) {
  const auto folder = private_folder();
  if (!folder) return std::unexpected(folder.error());
  const std::filesystem::path owned = folder->made ? folder->path : std::filesystem::path{};
  const auto give_up = [&](std::string reason) {
    std::error_code ignored;
    if (folder->made) std::filesystem::remove_all(folder->path, ignored);
    return std::unexpected(std::move(reason));
  };
  std::string path = (folder->path / "quorvane-open-XXXXXX.html").string();
  // mkstemps makes the file for this user alone (0600), under a name nobody could have prepared.
  const int fd = ::mkostemps(path.data(), 5, O_CLOEXEC);
  if (fd < 0) return give_up("cannot write " + path + ": " + std::strerror(errno));
  const std::string target = html_attribute(url);
  const std::string page = "<!doctype html><html><head><meta charset=\"utf-8\"><meta name=\"referrer\" content=\"no-referrer\">"
                           "<meta http-equiv=\"refresh\" content=\"0;url=" + target + "\"><title>Quorvane</title></head>"
                           "<body><p><a href=\"" + target + "\">Open Quorvane</a></p></body></html>\n";
  const bool written = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 &&
                       ::write(fd, page.data(), page.size()) == static_cast<ssize_t>(page.size());
  ::close(fd);
  std::error_code ignored;
  if (!written) {
    std::filesystem::remove(path, ignored);
    return give_up("cannot write " + path);
  }
  auto opened = app_window ? open_app_window(path) : open_url(path);
  if (!opened) {
    std::filesystem::remove(path, ignored);
    return give_up(opened.error());
  }
  return owned.empty() ? std::filesystem::path{path} : owned;
}

std::expected<void, std::string> open_app_window(const std::string& url) { return open_url(url); }

}  // namespace quorvane::platform
