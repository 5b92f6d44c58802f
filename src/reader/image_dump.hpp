#pragma once
// Records a memory source (normally the running game) into a .qvmem image, so a read can be
// reproduced later without the game. The data is streamed chunk by chunk: a game holding many
// gigabytes never has more than one chunk of it in our memory.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>

#include "reader/memory_source.hpp"

namespace quorvane::reader {

// Stretches that cannot be read are recorded at this granularity.
inline constexpr std::uint64_t kDumpChunk = 0x10'0000;

struct DumpProgress {
  std::uint64_t region = 0;   // regions finished so far
  std::uint64_t regions = 0;  // of this many
  std::uint64_t bytes = 0;    // bytes looked at so far, recorded or not
  std::uint64_t total = 0;    // of this many
};

struct DumpSummary {
  std::uint64_t regions = 0;           // regions of the source
  std::uint64_t recorded_bytes = 0;    // stored in the image
  std::uint64_t unreadable_bytes = 0;  // listed as unreadable, no bytes stored
  std::uint64_t unreadable_stretches = 0;
};

// Every region of the source goes into the image; chunks whose read fails become unreadable
// regions there, just as the reader met them. The failure text names the file and the problem;
// a file that could not be finished is removed.
std::expected<DumpSummary, std::string> dump_image(MemorySource& source, const std::filesystem::path& path,
                                                    const std::function<void(const DumpProgress&)>& progress = {});

}  // namespace quorvane::reader
