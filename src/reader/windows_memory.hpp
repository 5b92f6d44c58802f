#pragma once
// How the answers of Windows' process and memory services are read: which regions count as
// readable, how the region walk steps through the address space, and what the user is told when
// the game cannot be opened. Plain rules over plain numbers, so they are tested on every platform;
// process_windows.cpp feeds them the system's answers.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "reader/memory_source.hpp"

namespace quorvane::reader::windows {

inline constexpr std::uint32_t kMemCommit = 0x1000;
inline constexpr std::uint32_t kPageGuard = 0x100;
inline constexpr std::uint64_t kFirstQueryAddress = 0x10000;
inline constexpr std::uint64_t kLastUserAddress = 0x7ffffffffffe;
inline constexpr std::uint64_t kPage = 0x1000;
// PROCESS_QUERY_INFORMATION | PROCESS_VM_READ: nothing that could write to or control the game.
inline constexpr std::uint32_t kReadOnlyAccess = 0x0410;

// One answer of VirtualQueryEx.
struct QueriedRegion {
  std::uint64_t base = 0;
  std::uint64_t size = 0;
  std::uint32_t state = 0;
  std::uint32_t protect = 0;
};

// Committed, not a guard page, and exactly one of the readable protections in the low byte; the
// caching modifiers do not matter.
bool is_readable_region(const QueriedRegion& region);

// Walks the user part of the address space with `query` (nothing: the system could not answer
// for that address) and lists the readable regions in the order found.
std::vector<MemoryRegion> walk_regions(const std::function<std::optional<QueriedRegion>(std::uint64_t)>& query);

// "OpenProcess(pid=1234) failed: GetLastError = 0x00000005"
std::string open_process_failure_text(std::uint32_t pid, std::uint32_t error);

}  // namespace quorvane::reader::windows
