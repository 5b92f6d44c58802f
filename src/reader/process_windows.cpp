// The game on Windows: found in a ToolHelp snapshot, opened with query and read rights only, read
// with ReadProcessMemory and listed with VirtualQueryEx.
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>

#include "base/utf16.hpp"
#include "reader/game_process.hpp"
#include "reader/windows_memory.hpp"

namespace quorvane::reader {

namespace {

HANDLE handle_of(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

class Snapshot {
 public:
  Snapshot() : handle_(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0)) {}
  ~Snapshot() {
    if (valid()) ::CloseHandle(handle_);
  }
  Snapshot(const Snapshot&) = delete;
  Snapshot& operator=(const Snapshot&) = delete;
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// The system may leave stale bytes in an entry it does not fill; each call gets a clean one.
PROCESSENTRY32W fresh_entry() {
  PROCESSENTRY32W entry;
  std::memset(&entry, 0, sizeof entry);
  entry.dwSize = sizeof entry;
  return entry;
}

std::string exe_name(const PROCESSENTRY32W& entry) {
  std::u16string_view name(reinterpret_cast<const char16_t*>(entry.szExeFile), MAX_PATH);
  name = name.substr(0, name.find(u'\0'));
  return base::utf16_to_utf8(name);
}

}  // namespace

std::optional<std::uint32_t> find_game_process(const PidFilter& consider) {
  const Snapshot snapshot;
  if (!snapshot.valid()) return std::nullopt;
  auto entry = fresh_entry();
  if (!::Process32FirstW(snapshot.get(), &entry)) return std::nullopt;
  for (;;) {
    const auto pid = static_cast<std::uint32_t>(entry.th32ProcessID);
    if (is_game_process_name(exe_name(entry)) && (!consider || consider(pid))) return pid;
    entry = fresh_entry();
    if (!::Process32NextW(snapshot.get(), &entry)) return std::nullopt;
  }
}

std::expected<std::unique_ptr<GameProcess>, std::string> open_game_process(std::uint32_t pid) {
  const HANDLE handle = ::OpenProcess(windows::kReadOnlyAccess, FALSE, pid);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    return std::unexpected(windows::open_process_failure_text(pid, static_cast<std::uint32_t>(::GetLastError())));
  }
  return std::unique_ptr<GameProcess>(new GameProcess(pid, reinterpret_cast<std::intptr_t>(handle)));
}

GameProcess::~GameProcess() { close(); }

void GameProcess::close() {
  if (handle_ == kClosed) return;
  ::CloseHandle(handle_of(std::exchange(handle_, kClosed)));  // a failure to close changes nothing
}

std::optional<std::size_t> GameProcess::read_into(std::uint64_t address, std::span<std::uint8_t> out) {
  if (out.empty()) return 0;
  if (handle_ == kClosed) return std::nullopt;
  SIZE_T got = 0;
  // Windows fails the whole call when the span reaches an unreadable page; Wine may instead report
  // success for the part before it. Either way a span that is not read in full gives nothing.
  if (!::ReadProcessMemory(handle_of(handle_), reinterpret_cast<LPCVOID>(address), out.data(), out.size(), &got) ||
      got != out.size()) {
    return std::nullopt;
  }
  return out.size();
}

std::vector<MemoryRegion> GameProcess::regions() {
  if (handle_ == kClosed) return {};
  const HANDLE process = handle_of(handle_);
  return windows::walk_regions([process](std::uint64_t address) -> std::optional<windows::QueriedRegion> {
    MEMORY_BASIC_INFORMATION info{};
    if (::VirtualQueryEx(process, reinterpret_cast<LPCVOID>(address), &info, sizeof info) == 0) return std::nullopt;
    return windows::QueriedRegion{reinterpret_cast<std::uint64_t>(info.BaseAddress),
                                  static_cast<std::uint64_t>(info.RegionSize), static_cast<std::uint32_t>(info.State),
                                  static_cast<std::uint32_t>(info.Protect)};
  });
}

}  // namespace quorvane::reader
