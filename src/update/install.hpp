#pragma once
// Putting a verified package in place. A portable install (the release tarball unpacked into a
// folder the user can write) is swapped for the new one in a single rename, the old tree kept
// until the new one stands where it was; a package-manager install is left to the package manager.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace quorvane::update {

enum class InstallKind { portable, package_manager, unknown };

struct Installation {
  InstallKind kind = InstallKind::unknown;
  std::filesystem::path root;  // portable: the folder holding bin/quorvane
  std::filesystem::path exe;
};

inline constexpr std::string_view kDpkgInfo = "/var/lib/dpkg/info";

// Classifies the running program from its executable path: listed by dpkg or below /usr is the
// package manager's; <root>/bin/quorvane elsewhere is a portable install.
Installation find_installation(const std::filesystem::path& exe,
                               const std::filesystem::path& dpkg_info = std::filesystem::path(kDpkgInfo));

// The running program's own executable.
std::filesystem::path current_executable();

// Why this installation cannot be updated in place, or nothing when it can.
std::expected<void, std::string> check_updatable(const Installation& installation);

// Unpacks the tarball (one top folder holding bin/quorvane) next to root and swaps it in. On any
// failure root is left exactly as it was and the text says what went wrong.
std::expected<void, std::string> install_portable(const std::filesystem::path& root,
                                                  std::span<const std::uint8_t> tarball);

// Puts a verified package in place the way this platform installs Quorvane: on Linux the portable
// tree is swapped (install_portable); on Windows the package is our installer, which is started
// silently and takes over once this program has ended, then starts the app again when
// start_afterwards is set (Linux leaves starting again to the caller).
std::expected<void, std::string> install_package(const Installation& installation,
                                                 std::span<const std::uint8_t> package, bool start_afterwards);

// True once install_package has handed the update to an installer that waits for this program to
// end (Windows): the program must then end rather than start itself again, since the installer
// replaces it and starts the new version.
bool installer_takes_over();

}  // namespace quorvane::update
