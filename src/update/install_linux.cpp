/*
 * Works out from the executable's path how this copy was installed, and swaps a portable tree for
 * a new one. The path goes through find_installation, whose kind check_updatable turns into a yes
 * or a refusal and whose root install_package passes on. install_portable does its work in a
 * hidden folder beside root: it saves the tarball, has tar unpack it, checks the result and only
 * then calls exchange. The old tree ends up in that same folder, so one cleanup removes both the
 * leftovers and the previous version.
 */
#include "update/install.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <system_error>
#include <vector>

// The environment handed to tar; posix_spawnp also looks up tar through its PATH.
extern char** environ;

namespace quorvane::update {

namespace fs = std::filesystem;

namespace {

// The list names one absolute path per line and the match is exact, so exe must already be
// resolved. A missing list fails the first getline and counts as not listed.
bool listed_by_dpkg(const fs::path& exe, const fs::path& dpkg_info) {
  std::ifstream list(dpkg_info / "quorvane.list");
  std::string line;
  while (std::getline(list, line)) {
    if (line == exe.string()) return true;
  }
  return false;
}

// Twelve hex digits, 48 random bits, keep the staging name from meeting a folder that already
// exists.
std::string random_suffix() {
  std::random_device device;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < 12; ++i) s += kHex[device() & 0xF];
  return s;
}

// Removes the staging folder whatever happens, unless released.
class Staging {
 public:
  explicit Staging(fs::path path) : path_(std::move(path)) {}
  ~Staging() {
    // The error_code form keeps a failed cleanup from throwing out of the destructor; files may
    // then stay behind.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::expected<void, std::string> unpack(const fs::path& archive, const fs::path& into, const fs::path& log) {
  const std::vector<std::string> args{"tar", "-xzf", archive.string(), "-C", into.string(), "--no-same-owner"};
  std::vector<char*> argv;
  // posix_spawnp wants char* without const. The pointers lead into args, which must stay unchanged
  // until the spawn.
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // tar's error output goes to the log, whose first line becomes part of the failure text.
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Nothing else of ours, such as the loopback server's sockets.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, "tar", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns its error number instead of setting errno, so that value is what strerror
  // gets.
  if (spawned != 0) return std::unexpected("could not run tar to unpack the update: " + std::string(std::strerror(spawned)));
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A tar ended by a signal has no exit code, so WIFEXITED is asked first and that case fails too.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::ifstream in(log);
    std::string first;
    std::getline(in, first);
    return std::unexpected("the update package could not be unpacked" + (first.empty() ? std::string() : ": " + first));
  }
  return {};
}

// Swaps two paths in one step where the file system allows it; otherwise two renames, undone when
// the second fails.
std::expected<void, std::string> exchange(const fs::path& fresh, const fs::path& root, const fs::path& spare) {
  // After an exchange, fresh names the old tree and spare is never used.
  if (renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, root.c_str(), RENAME_EXCHANGE) == 0) return {};
  // These codes mean the kernel or file system lacks the exchange. Others, such as a denied
  // permission, are real failures and end here.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
    return std::unexpected("could not put the new version in place: " + std::string(std::strerror(errno)));
  }
  // A plain rename cannot replace a folder that has content, so root has to move away first.
  if (::rename(root.c_str(), spare.c_str()) != 0) {
    return std::unexpected("could not move the installed version aside: " + std::string(std::strerror(errno)));
  }
  if (::rename(fresh.c_str(), root.c_str()) != 0) {
    // Copied now because the rename below may overwrite errno.
    const std::string why = std::strerror(errno);
    ::rename(spare.c_str(), root.c_str());
    return std::unexpected("could not put the new version in place: " + why);
  }
  return {};
}

}  // namespace

// Gives an empty path on failure. Ask before install_portable runs: the link follows the running
// file, so afterwards it names the removed old tree instead of root.
fs::path current_executable() {
  std::error_code ec;
  auto path = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path{} : path;
}

Installation find_installation(const fs::path& exe, const fs::path& dpkg_info) {
  Installation result;
  std::error_code ec;
  // Following symbolic links gives the real place, so a link to the program elsewhere still leads
  // to the right root.
  result.exe = fs::weakly_canonical(exe, ec);
  if (ec) result.exe = exe;
  const auto text = result.exe.string();
  if (listed_by_dpkg(result.exe, dpkg_info) || text.starts_with("/usr/")) {
    result.kind = InstallKind::package_manager;
    return result;
  }
  // For example /opt/quorvane/bin/quorvane gives the root /opt/quorvane. Without a bin folder the
  // kind stays unknown and root empty.
  if (result.exe.parent_path().filename() == "bin") {
    result.kind = InstallKind::portable;
    result.root = result.exe.parent_path().parent_path();
  }
  return result;
}

std::expected<void, std::string> check_updatable(const Installation& installation) {
  switch (installation.kind) {
    case InstallKind::portable:
      return {};
    case InstallKind::package_manager:
      return std::unexpected(
          std::string("Quorvane was installed with the package manager; update it with the package manager "
                      "(for example: sudo apt install ./quorvane_VERSION_amd64.deb)"));
    case InstallKind::unknown:
      break;
  }
  return std::unexpected("this copy of Quorvane (" + installation.exe.string() +
                         ") was not installed from a release package, so it cannot update itself; "
                         "download the new release instead");
}

std::expected<void, std::string> install_portable(const fs::path& root, std::span<const std::uint8_t> tarball) {
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return std::unexpected("the installation folder " + root.string() + " is missing");
  // root must not end in a slash: parent_path would then return root itself and the staging folder
  // would lie inside the tree to be swapped. Beside root it shares the file system, which rename
  // needs.
  const fs::path parent = root.parent_path();
  Staging staging(parent / (".quorvane-update-" + random_suffix()));
  if (!fs::create_directory(staging.path(), ec) || ec) {
    return std::unexpected("cannot write next to the installation folder " + root.string() + ": " + ec.message());
  }
  const fs::path archive = staging.path() / "package.tar.gz";
  {
    std::ofstream out(archive, std::ios::binary);
    out.write(reinterpret_cast<const char*>(tarball.data()), static_cast<std::streamsize>(tarball.size()));
    // Flushing before the test brings out late write errors such as a full disk; the block then
    // closes the file before tar reads it.
    out.flush();
    if (!out) return std::unexpected("could not save the update package in " + parent.string());
  }
  const fs::path unpacked = staging.path() / "unpacked";
  fs::create_directory(unpacked, ec);
  if (auto ok = unpack(archive, unpacked, staging.path() / "tar.log"); !ok) return ok;

  std::vector<fs::path> tops;
  for (const auto& entry : fs::directory_iterator(unpacked, ec)) tops.push_back(entry.path());
  // An unreadable folder leaves tops empty and is refused here as well.
  if (tops.size() != 1 || !fs::is_directory(tops[0], ec)) {
    return std::unexpected(std::string("the update package does not hold exactly one Quorvane folder"));
  }
  const fs::path program = tops[0] / "bin" / "quorvane";
  if (!fs::is_regular_file(program, ec) || ::access(program.c_str(), X_OK) != 0) {
    return std::unexpected(std::string("the update package holds no bin/quorvane program"));
  }
  if (auto ok = exchange(tops[0], root, staging.path() / "previous"); !ok) return ok;
  return {};  // the staging folder, now holding the previous version, goes when it goes out of scope
}

std::expected<void, std::string> install_package(const Installation& installation,
                                                 std::span<const std::uint8_t> package, bool) {
  // The kind is not looked at here; a package-manager install has an empty root, which
  // install_portable refuses as missing.
  return install_portable(installation.root, package);
}

bool installer_takes_over() { return false; }

}  // namespace quorvane::update
