/*
 * Lists readable memory by asking query about one address after another and stepping past each
 * region it reports. The walk moves forward on every turn, whatever the answers, so it ends.
 */
#include "reader/windows_memory.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace quorvane::reader::windows {

bool is_readable_region(const QueriedRegion& region) {
  if (region.state != kMemCommit || (region.protect & kPageGuard) != 0 || region.size == 0) return false;
  switch (region.protect & 0xFF) {
    case 0x02:  // PAGE_READONLY
    case 0x04:  // PAGE_READWRITE
    case 0x08:  // PAGE_WRITECOPY
    case 0x20:  // PAGE_EXECUTE_READ
    case 0x40:  // PAGE_EXECUTE_READWRITE
    case 0x80:  // PAGE_EXECUTE_WRITECOPY
      return true;
    default:
      return false;
  }
}

std::vector<MemoryRegion> walk_regions(const std::function<std::optional<QueriedRegion>(std::uint64_t)>& query) {
  constexpr auto kSignedMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  std::vector<MemoryRegion> regions;
  std::uint64_t address = kFirstQueryAddress;
  while (address <= kLastUserAddress) {
    std::uint64_t next = address + kPage;
    if (const auto region = query(address)) {
      const std::uint64_t step = std::max(region->size, kPage);
      // Compares by subtraction because base + step could wrap around; an end that is too large
      // becomes kSignedMax, which is above kLastUserAddress and so ends the walk.
      const std::uint64_t end = region->base > kSignedMax || step > kSignedMax - region->base ? kSignedMax
                                                                                              : region->base + step;
      if (is_readable_region(*region)) regions.push_back({region->base, region->size});
      // A region at 0x10000 of size 0x3000 moves the walk to 0x13000. With no answer, or an end
      // not beyond address, it goes on one page, to 0x11000.
      if (end > address) next = end;
    }
    if (static_cast<std::int64_t>(next) <= 0 || next > kLastUserAddress) break;
    address = next;
  }
  return regions;
}

std::string open_process_failure_text(std::uint32_t pid, std::uint32_t error) {
  // Ten characters and the terminator fit: 0x and eight hex digits.
  char code[16];
  std::snprintf(code, sizeof code, "0x%08x", static_cast<unsigned>(error));
  return "OpenProcess(pid=" + std::to_string(pid) + ") failed: GetLastError = " + code;
}

}  // namespace quorvane::reader::windows
