#pragma once
// Hints to the operating system about large buffers the reader fills once and reads once.
#include <cstddef>

namespace quorvane::reader {

// Asks for transparent huge pages on the whole 2 MiB pages inside [data, data + size). A buffer of
// tens or hundreds of megabytes touched for the first time otherwise costs one page fault per
// 4 KiB, which on virtual machines can outweigh the work done in it. Only a hint: ignored where
// unsupported, never fails.
void prefer_large_pages(void* data, std::size_t size) noexcept;

// Buffers below this size are not worth a hint.
inline constexpr std::size_t kLargePageHintThreshold = std::size_t{4} << 20;

}  // namespace quorvane::reader
