// A memory image file from anywhere: the table is checked, then the image is read the way a read
// with --image reads it, so a malformed file is refused or read, never a crash.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "fuzz_support.hpp"
#include "reader/image_source.hpp"
#include "reader/read_loop.hpp"

using namespace quorvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file{data, size};
  auto regions = reader::parse_image(file);
  if (!regions) return 0;
  reader::ImageSource source{std::make_unique<fuzz::BytesFile>(file), std::move(*regions)};
  fuzz::probe_regions(source);
  fuzz::NullSink sink;
  (void)reader::run_read_loop(source, fuzz::kHint, sink);
  return 0;
}
