/*
 * Each region is read whole, and one whose read fails or comes back short is entered as unreadable
 * with its base and size kept, so the image still shows the source's full layout.
 */
#include "support/memory_image.hpp"

#include "fixtures/image_writer.hpp"

namespace quorvane::testing {

std::vector<std::uint8_t> image_of(reader::MemorySource& source) {
  std::vector<fixtures::RegionContent> regions;
  for (const auto& region : source.regions()) {
    auto bytes = source.read(region.base, region.size);
    if (bytes && bytes->size() == region.size) {
      regions.push_back(fixtures::RegionContent::readable(region.base, std::move(*bytes)));
    } else {
      regions.push_back(fixtures::RegionContent::unreadable(region.base, region.size));
    }
  }
  return fixtures::image_bytes(regions);
}

}  // namespace quorvane::testing
