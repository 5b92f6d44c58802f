#pragma once
// /proc/<pid>/maps as data. The parser takes the file's text so it can be tested without a process;
// it keeps every well-formed line and skips the rest, so a truncated or garbled file gives the
// mappings it does describe.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "reader/memory_source.hpp"

namespace quorvane::reader {

struct MapsEntry {
  std::uint64_t start = 0;  // first byte
  std::uint64_t end = 0;    // one past the last byte
  bool readable = false;
  bool writable = false;
  bool executable = false;
  bool shared = false;
  std::uint64_t offset = 0;
  std::uint64_t inode = 0;
  std::string path;  // file, "[heap]", "[stack]", …; empty for anonymous memory
  friend bool operator==(const MapsEntry&, const MapsEntry&) = default;
};

std::vector<MapsEntry> parse_proc_maps(std::string_view text);

// The user part of a 64-bit address space as the game sees it: the lowest 64 KiB are never
// mapped, and nothing above 0x7ffffffffffe belongs to the process.
inline constexpr std::uint64_t kUserSpaceLow = 0x10000;
inline constexpr std::uint64_t kUserSpaceHigh = 0x7ffffffffffe;  // last usable address

// The mappings a read can use: readable ones inside the user range, ascending and not
// overlapping. Kernel-provided pages that only look like memory ([vvar] and friends) are left out:
// reading them from another process always fails.
std::vector<MemoryRegion> readable_regions(std::span<const MapsEntry> entries);

}  // namespace quorvane::reader
