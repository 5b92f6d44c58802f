// On Windows Quorvane is installed by its own installer, which also updates it: the verified
// package is that installer. It is saved to the temporary folder and started; it waits until this
// program has ended before it replaces anything.
#include <windows.h>
#include <shellapi.h>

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

std::expected<void, std::string> install_package(const Installation&, std::span<const std::uint8_t> package) {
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
  // The installer waits for this process to end before it replaces the program.
  const std::wstring parameters = L"/WAITPID=" + std::to_wstring(::GetCurrentProcessId());
  // ShellExecute, not CreateProcess: the installer asks for administrator rights, which only the
  // shell can obtain for it.
  const auto started = reinterpret_cast<INT_PTR>(
      ::ShellExecuteW(nullptr, L"open", installer.c_str(), parameters.c_str(), nullptr, SW_SHOWNORMAL));
  if (started <= 32) {
    fs::remove(installer, error);
    return std::unexpected("the installer could not be started (code " + std::to_string(started) + ")");
  }
  return {};
}

}  // namespace quorvane::update
