#pragma once
// Turns test memory into a .qvmem file through the image writer, so a fixture laid out in memory
// can be handed to programs that take an image (quorvane read --image, the fm.exe stand-in).
#include <cstdint>
#include <vector>

#include "reader/memory_source.hpp"

namespace quorvane::testing {

// Every region of the source: readable ones with their bytes, the others as unreadable regions.
std::vector<std::uint8_t> image_of(reader::MemorySource& source);

}  // namespace quorvane::testing
