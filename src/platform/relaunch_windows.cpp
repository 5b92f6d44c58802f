// A restart on Windows starts the same program again with the same command line and ends this one.
// The listening socket goes to the new start as an inherited handle: inheriting is restricted to
// the handles named for it (PROC_THREAD_ATTRIBUTE_HANDLE_LIST), so nothing else of ours leaks into
// it, and the handle keeps its value, which the environment carries over.
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/utf16.hpp"
#include "platform/process.hpp"
#include "platform/relaunch.hpp"

namespace quorvane::platform {

namespace {

constexpr const char* kSocketVariable = "QUORVANE_LOOPBACK_SOCKET";

std::wstring wide(std::string_view text) {
  const auto units = base::utf8_to_utf16(text);
  return std::wstring(units.begin(), units.end());
}

std::wstring own_program() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) return path.substr(0, length);
    path.resize(path.size() * 2);
  }
}

std::string failure(const char* what) {
  return std::string{"cannot start the program again: "} + what + " failed with error " + std::to_string(::GetLastError());
}

}  // namespace

std::string relaunch_self(const std::vector<std::string>& extra_environment, const std::vector<std::uintptr_t>& inherited) {
  const std::wstring program = own_program();
  if (program.empty()) return failure("GetModuleFileNameW");
  // This process ends right after, so its own environment is the new start's.
  for (const std::string& entry : extra_environment) {
    const std::size_t equals = entry.find('=');
    if (equals == std::string::npos) continue;
    ::SetEnvironmentVariableW(wide(entry.substr(0, equals)).c_str(), wide(entry.substr(equals + 1)).c_str());
  }
  std::vector<HANDLE> handles;
  const auto inherit = [&handles](HANDLE handle) {
    if (std::find(handles.begin(), handles.end(), handle) != handles.end()) return true;
    if (!::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) return false;
    handles.push_back(handle);
    return true;
  };
  for (const std::uintptr_t value : inherited) inherit(reinterpret_cast<HANDLE>(value));
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  // Standard streams sent to a file or a pipe go on to the new start; a console it shares anyway.
  HANDLE* streams[] = {&startup.StartupInfo.hStdInput, &startup.StartupInfo.hStdOutput, &startup.StartupInfo.hStdError};
  const DWORD stream_ids[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (std::size_t i = 0; i < 3; ++i) {
    const HANDLE stream = ::GetStdHandle(stream_ids[i]);
    if (stream == nullptr || stream == INVALID_HANDLE_VALUE) continue;
    const DWORD type = ::GetFileType(stream);
    if ((type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE) && inherit(stream)) {
      *streams[i] = stream;
      startup.StartupInfo.dwFlags |= STARTF_USESTDHANDLES;
    }
  }
  std::vector<char> attributes_memory;
  DWORD flags = 0;
  if (!handles.empty()) {
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    attributes_memory.resize(size);
    startup.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes_memory.data());
    if (!::InitializeProcThreadAttributeList(startup.lpAttributeList, 1, 0, &size)) {
      return failure("InitializeProcThreadAttributeList");
    }
    if (!::UpdateProcThreadAttribute(startup.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                                     handles.size() * sizeof(HANDLE), nullptr, nullptr)) {
      ::DeleteProcThreadAttributeList(startup.lpAttributeList);
      return failure("UpdateProcThreadAttribute");
    }
    flags |= EXTENDED_STARTUPINFO_PRESENT;
  }
  std::wstring command_line = ::GetCommandLineW();
  PROCESS_INFORMATION process{};
  const BOOL started = ::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, handles.empty() ? FALSE : TRUE,
                                        flags, nullptr, nullptr, &startup.StartupInfo, &process);
  if (startup.lpAttributeList) ::DeleteProcThreadAttributeList(startup.lpAttributeList);
  if (!started) return failure("CreateProcessW");
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  std::fflush(nullptr);
  std::exit(0);
}

bool pass_socket(std::uintptr_t socket, std::vector<std::string>& extra_environment,
                 std::vector<std::uintptr_t>& inherited) {
  extra_environment.push_back(std::string{kSocketVariable} + "=" + std::to_string(socket));
  inherited.push_back(socket);
  return true;
}

// The server's sockets are tied to its I/O completion port; the new start can take one over only
// once it is untied, which needs NtSetInformationFile's FileReplaceCompletionInformation (Windows
// 8.1 and later; not every Windows-compatible system has it). A throw-away socket finds out.
std::optional<std::string> socket_handover_unavailable() {
  using SetInformation = LONG(WINAPI*)(HANDLE, void*, void*, ULONG, int);
  constexpr int kFileReplaceCompletionInformation = 61;
  const auto set_information = reinterpret_cast<SetInformation>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtSetInformationFile")));
  LONG status = -1;
  const SOCKET probe = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (probe != INVALID_SOCKET) {
    const HANDLE port = ::CreateIoCompletionPort(reinterpret_cast<HANDLE>(probe), nullptr, 0, 1);
    if (port != nullptr && set_information != nullptr) {
      std::uintptr_t io_status[2] = {0, 0};
      void* untie[2] = {nullptr, nullptr};
      status = set_information(reinterpret_cast<HANDLE>(probe), io_status, untie, sizeof untie,
                               kFileReplaceCompletionInformation);
    }
    if (port != nullptr) ::CloseHandle(port);
    ::closesocket(probe);
  }
  if (status == 0) return std::nullopt;
  return std::string{"Quorvane cannot restart on this system without letting go of its port for a moment (the "
                     "listening socket cannot be handed to a new start here); close Quorvane and start it again"};
}

std::optional<std::uintptr_t> take_passed_socket() {
  const auto value = take_environment(kSocketVariable);
  if (!value || value->empty()) return std::nullopt;
  std::uintptr_t socket = 0;
  const auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), socket);
  if (error != std::errc{} || end != value->data() + value->size() || socket == 0) return std::nullopt;
  return socket;
}

}  // namespace quorvane::platform
