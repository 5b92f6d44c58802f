// On Windows Quorvane is installed by its own installer, which also updates it: the verified
// package is that installer. It is saved to the temporary folder and started silently; it waits
// until this program has ended before it replaces anything.
#include <windows.h>

#include <atomic>
#include <fstream>
#include <random>

#include "update/install.hpp"

namespace quorvane::update {

namespace fs = std::filesystem;

fs::path current_executable() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return fs::path(path);
    }
    path.resize(path.size() * 2);
  }
}

// Wherever it lives, the installer knows how to replace it.
Installation find_installation(const fs::path& exe, const fs::path&) {
  return Installation{InstallKind::portable, exe.parent_path(), exe};
}

std::expected<void, std::string> check_updatable(const Installation&) { return {}; }

std::expected<void, std::string> install_portable(const fs::path&, std::span<const std::uint8_t>) {
  return std::unexpected(std::string("a portable install is not updated this way on Windows"));
}

namespace {
std::atomic<bool> handed_over = false;
}

std::expected<void, std::string> install_package(const Installation&, std::span<const std::uint8_t> package,
                                                 bool start_afterwards) {
  std::error_code error;
  const auto folder = fs::temp_directory_path(error);
  if (error) return std::unexpected("there is no temporary folder to save the installer in (" + error.message() + ")");
  std::random_device random;
  const auto installer = folder / ("quorvane-setup-" + std::to_string(random()) + ".exe");
  {
    std::ofstream out(installer, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(package.data()), static_cast<std::streamsize>(package.size()));
    if (!out.flush()) {
      fs::remove(installer, error);
      return std::unexpected("the installer could not be saved to " + installer.string());
    }
  }
  // Silent, for this user (no administrator rights needed), after this process has ended.
  std::wstring command = L"\"" + installer.wstring() + L"\" /S /WAITPID=" + std::to_wstring(::GetCurrentProcessId());
  if (start_afterwards) command += L" /START";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // Nothing of ours is inherited (the loopback server's sockets would keep its port taken).
  if (!::CreateProcessW(installer.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
    const auto code = ::GetLastError();
    fs::remove(installer, error);
    return std::unexpected("the installer could not be started (error " + std::to_string(code) + ")");
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  handed_over = true;
  return {};
}

bool installer_takes_over() { return handed_over; }

}  // namespace quorvane::update
