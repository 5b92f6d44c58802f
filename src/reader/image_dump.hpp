#pragma once
// Records a memory source (normally the running game) into a .qvmem image, so a read can be
// reproduced later without the game. The data is streamed chunk by chunk: a game holding many
// gigabytes never has more than one chunk of it in our memory.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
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
// regions there, just as the reader met them. The image is written to "<path>.partial" beside path
// and renamed to path only once it is whole, so a failed or stopped dump never touches what was at
// path; a directory or anything but a regular file there is refused. The failure text names the
// file and the problem.
// Why path cannot take an image (a directory, a device, a FIFO), or nothing when it can.
std::optional<std::string> unusable_target(const std::filesystem::path& path);

std::expected<DumpSummary, std::string> dump_image(MemorySource& source, const std::filesystem::path& path,
                                                    const std::function<void(const DumpProgress&)>& progress = {});

}  // namespace quorvane::reader
