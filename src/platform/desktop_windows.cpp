/*
 * Hands addresses to the user's browser through the Windows shell, or to Edge as an application
 * window when its executable is found. Both ways of failing to get an Edge window end in the plain
 * shell route, so an error that reaches the caller comes from there. Callers pass UTF-8, which is
 * converted to UTF-16 just before the system calls.
 */
#include "platform/desktop.hpp"

#include <windows.h>
#include <shellapi.h>

#include <array>
#include <filesystem>
#include <optional>

#include "base/utf16.hpp"

namespace quorvane::platform {

namespace {

std::wstring wide(std::string_view text) {
  const auto units = base::utf8_to_utf16(text);
  return std::wstring(units.begin(), units.end());
}

bool is_file(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The default value of Edge's "App Paths" entry names its executable; the usual install folders
// are the fall-back.
std::optional<std::wstring> find_edge() {
  constexpr auto kAppPath = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\msedge.exe";
  for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    // RegGetValueW counts bytes and overwrites size with the length it found, so both are set
    // afresh for each root. A value too long for the buffer fails the call, and the search goes
    // on.
    wchar_t path[MAX_PATH] = {};
    DWORD size = sizeof path - sizeof(wchar_t);
    if (::RegGetValueW(root, kAppPath, nullptr, RRF_RT_REG_SZ, nullptr, path, &size) == ERROR_SUCCESS &&
        is_file(path)) {
      return std::wstring(path);
    }
  }
  for (const auto* variable : {L"ProgramFiles(x86)", L"ProgramFiles", L"LOCALAPPDATA"}) {
    wchar_t folder[MAX_PATH] = {};
    const DWORD length = ::GetEnvironmentVariableW(variable, folder, MAX_PATH);
    // Zero means the variable is unset or empty. A value that doesn't fit returns the size needed,
    // at least MAX_PATH, and the folder buffer can't be used.
    if (length == 0 || length >= MAX_PATH) continue;
    const std::wstring candidate = std::wstring(folder) + L"\\Microsoft\\Edge\\Application\\msedge.exe";
    if (is_file(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace

bool has_display() { return true; }

std::expected<void, std::string> open_url(const std::string& url) {
  const auto result = reinterpret_cast<INT_PTR>(
      ::ShellExecuteW(nullptr, L"open", wide(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecuteW returns a number dressed as a handle: above 32 is success, and 2, for example,
  // means file not found.
  if (result <= 32) return std::unexpected("ShellExecute failed with code " + std::to_string(result));
  return {};
}

std::expected<void, std::string> open_app_window(const std::string& url) {
  const auto edge = find_edge();
  if (!edge) return open_url(url);
  // The executable's path is quoted because install folders such as "Program Files (x86)" contain
  // spaces.
  std::wstring command = L"\"" + *edge + L"\" --app=" + wide(url);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // CreateProcessW may modify the command line in place, so it needs the writable buffer of a
  // non-const string. Closing the two handles afterwards only releases them; the browser keeps
  // running.
  if (!::CreateProcessW(edge->c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
    return open_url(url);
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return {};
}

// Another standard account cannot read a process's command line here (that needs rights on the
// process), so the address goes to the browser as it is.
std::expected<std::filesystem::path, std::string> open_private_url(const std::string& url, bool app_window) {
  auto opened = app_window ? open_app_window(url) : open_url(url);
  if (!opened) return std::unexpected(opened.error());
  return std::filesystem::path{};
}

}  // namespace quorvane::platform
