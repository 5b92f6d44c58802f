// The Windows game process code against the real system services (Wine's kernel32 here): this
// process's own memory, laid out with VirtualAlloc and VirtualProtect, is read through a
// GameProcess opened on itself, and stand-in processes under several names are looked for.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "reader/game_process.hpp"
#include "reader/windows_memory.hpp"

namespace quorvane {
namespace {

using reader::MemoryRegion;

constexpr std::size_t kPage = 0x1000;

struct Allocation {
  explicit Allocation(std::size_t bytes, DWORD type = MEM_RESERVE | MEM_COMMIT, DWORD protect = PAGE_READWRITE)
      : size(bytes), base(static_cast<std::uint8_t*>(::VirtualAlloc(nullptr, bytes, type, protect))) {}
  ~Allocation() { ::VirtualFree(base, 0, MEM_RELEASE); }
  std::uint64_t address() const { return reinterpret_cast<std::uint64_t>(base); }
  void protect(std::size_t offset, std::size_t length, DWORD protection) const {
    DWORD old = 0;
    ASSERT_TRUE(::VirtualProtect(base + offset, length, protection, &old));
  }
  std::size_t size;
  std::uint8_t* base;
};

bool running_under_wine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::unique_ptr<reader::GameProcess> open_self() {
  auto opened = reader::open_game_process(::GetCurrentProcessId());
  EXPECT_TRUE(opened.has_value()) << (opened ? "" : opened.error());
  return opened ? std::move(*opened) : nullptr;
}

bool listed(const std::vector<MemoryRegion>& regions, std::uint64_t address) {
  return std::ranges::any_of(regions, [&](const MemoryRegion& r) { return address >= r.base && address - r.base < r.size; });
}

TEST(GameProcessWindows, RegionWalkKeepsOnlyCommittedReadablePages) {
  struct Case {
    const char* what;
    DWORD type;
    DWORD protect;  // applied with VirtualProtect after a read-write commit, unless reserved
    bool expected;
  };
  const Case cases[] = {
      {"read-write", MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE, true},
      {"read-only", MEM_RESERVE | MEM_COMMIT, PAGE_READONLY, true},
      {"execute-read", MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READ, true},
      {"read-write, no cache", MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE | PAGE_NOCACHE, true},
      {"read-write guard page", MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE | PAGE_GUARD, false},
      {"execute only", MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE, false},
      {"no access", MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS, false},
      {"reserved only", MEM_RESERVE, PAGE_NOACCESS, false},
  };
  std::vector<std::unique_ptr<Allocation>> allocations;
  for (const auto& c : cases) {
    const DWORD initial = c.type == MEM_RESERVE ? PAGE_NOACCESS : PAGE_READWRITE;
    allocations.push_back(std::make_unique<Allocation>(4 * kPage, c.type, initial));
    ASSERT_NE(allocations.back()->base, nullptr) << c.what;
    if (c.type != MEM_RESERVE) allocations.back()->protect(0, 4 * kPage, c.protect);
  }
  const auto game = open_self();
  ASSERT_TRUE(game);
  const auto regions = game->regions();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(listed(regions, allocations[i]->address() + kPage), cases[i].expected) << cases[i].what;
  }
  EXPECT_TRUE(std::ranges::is_sorted(regions, {}, &MemoryRegion::base));
}

TEST(GameProcessWindows, ReadIsAllOrNothing) {
  const Allocation memory(3 * kPage);
  ASSERT_NE(memory.base, nullptr);
  for (std::size_t i = 0; i < 3 * kPage; ++i) memory.base[i] = static_cast<std::uint8_t>(i * 7);
  memory.protect(2 * kPage, kPage, PAGE_NOACCESS);
  const auto game = open_self();
  ASSERT_TRUE(game);

  const auto readable = game->read(memory.address() + 100, 2 * kPage - 100);
  ASSERT_TRUE(readable.has_value());
  EXPECT_TRUE(std::equal(readable->begin(), readable->end(), memory.base + 100));
  // Length 0 asks the system nothing, whatever the address.
  EXPECT_EQ(game->read(0, 0), reader::Bytes{});
  // A span whose last page cannot be read gives nothing. Wine reads another process's memory
  // through the Linux kernel, which ignores Windows page protection, so only Windows itself
  // refuses the no-access page.
  if (!running_under_wine()) {
    EXPECT_FALSE(game->read(memory.address() + kPage, 2 * kPage).has_value());
  }
  game->close();
  EXPECT_FALSE(game->read(memory.address(), 16).has_value());
}

TEST(GameProcessWindows, OpeningANonexistentProcessGivesTheSystemsErrorCode) {
  // Process ids are multiples of four; this one is never handed out.
  const auto opened = reader::open_game_process(0xFFFFFFF1);
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error(), "OpenProcess(pid=4294967281) failed: GetLastError = 0x00000057");
}

TEST(GameProcessWindows, TheReadOnlyHandleCannotWrite) {
  std::uint32_t target = 0x12345678;
  const HANDLE handle = ::OpenProcess(reader::windows::kReadOnlyAccess, FALSE, ::GetCurrentProcessId());
  ASSERT_NE(handle, nullptr);
  const std::uint32_t value = 0;
  SIZE_T written = 0;
  EXPECT_FALSE(::WriteProcessMemory(handle, &target, &value, sizeof value, &written));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(target, 0x12345678u);
  ::CloseHandle(handle);
}

std::filesystem::path fake_game() {
  wchar_t path[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::filesystem::path(path).parent_path() / "fm.exe";
}

// Copies of the stand-in under other names, started and looked for among all processes.
class Started {
 public:
  explicit Started(const std::filesystem::path& exe) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring command = L"\"" + exe.wstring() + L"\" --lifetime 60";
    EXPECT_TRUE(::CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                 &info_))
        << exe;
  }
  ~Started() {
    ::TerminateProcess(info_.hProcess, 0);
    ::WaitForSingleObject(info_.hProcess, 5000);
    ::CloseHandle(info_.hThread);
    ::CloseHandle(info_.hProcess);
  }
  std::uint32_t pid() const { return info_.dwProcessId; }

 private:
  PROCESS_INFORMATION info_{};
};

TEST(GameProcessWindows, FindsTheGameByItsExecutableNameInAnyLetterCase) {
  const auto folder = std::filesystem::temp_directory_path() / ("quorvane-names-" + std::to_string(::GetCurrentProcessId()));
  std::filesystem::create_directories(folder);
  struct Case {
    const char* name;
    bool found;
  };
  const Case cases[] = {{"FM.EXE", true}, {"Fm.Exe", true}, {"fm.exe.bak", false}, {"xfm.exe", false}};
  for (const auto& c : cases) {
    const auto copy = folder / c.name;
    std::filesystem::copy_file(fake_game(), copy, std::filesystem::copy_options::overwrite_existing);
    const Started process(copy);
    // Only the process this case started counts: other tests may run stand-ins of their own.
    const auto found = reader::find_game_process([&](std::uint32_t pid) { return pid == process.pid(); });
    EXPECT_EQ(found.has_value(), c.found) << c.name;
    if (found) {
      EXPECT_EQ(*found, process.pid());
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace
}  // namespace quorvane
