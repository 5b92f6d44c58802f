#include "reader/memory_hints.hpp"

namespace quorvane::reader {

// Large pages on Windows need a privilege most users lack; the hint has no equivalent there.
void prefer_large_pages(void*, std::size_t) noexcept {}

}  // namespace quorvane::reader
