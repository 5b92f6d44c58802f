/*
 * Passes the huge page hint to the kernel through madvise.
 */
#include <sys/mman.h>

#include <cstdint>

#include "reader/memory_hints.hpp"

namespace quorvane::reader {

void prefer_large_pages(void* data, std::size_t size) noexcept {
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  // Rounds the start up and the end down: 5 MiB at 0x300000 gives 0x400000 to 0x800000, leaving
  // partial pages at both ends out.
  const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t last = (begin + size) & ~(kHuge - 1);
  if (size < kLargePageHintThreshold || last <= first) return;
  ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace quorvane::reader
