// /proc/<pid>/maps text as a process could make it look (paths hold anything but a line feed).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "reader/proc_maps.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvane::reader;
  const auto entries = parse_proc_maps({reinterpret_cast<const char*>(data), size});
  const auto regions = readable_regions(entries);
  // What a read relies on: ascending, not overlapping, non-empty, inside the user range.
  for (std::size_t i = 0; i < regions.size(); ++i) {
    if (regions[i].size == 0 || regions[i].base < kUserSpaceLow) __builtin_trap();
    if (i > 0 && regions[i].base < regions[i - 1].base + regions[i - 1].size) __builtin_trap();
  }
  return 0;
}
