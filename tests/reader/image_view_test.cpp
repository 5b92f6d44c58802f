// Bytes an image lends without copying are exactly the bytes a read gives, and it lends only what
// it holds side by side in the file.
#include <gtest/gtest.h>

#include <numeric>

#include "reader/image_source.hpp"
#include "fixtures/image_writer.hpp"

namespace quorvane::reader {
namespace {

std::vector<std::uint8_t> counting(std::size_t n, std::uint8_t start) {
  std::vector<std::uint8_t> bytes(n);
  std::iota(bytes.begin(), bytes.end(), start);
  return bytes;
}

TEST(ImageView, LendsWhatItHoldsContiguouslyAndNothingElse) {
  using fixtures::RegionContent;
  // Page-sized neighbours follow each other in the file; 100-byte neighbours are each put on a
  // page of their own, so they are adjacent in memory but not in the file.
  const std::vector<RegionContent> regions{
      RegionContent::readable(0x10000, counting(4096, 0)),  RegionContent::readable(0x11000, counting(4096, 7)),
      RegionContent::readable(0x20000, counting(100, 50)),  RegionContent::readable(0x20064, counting(100, 90)),
      RegionContent::unreadable(0x30000, 4096),
  };
  const fixtures::TempFile file(fixtures::image_bytes(regions));
  auto image = open_image(file.path());
  ASSERT_TRUE(image) << image.error();
  ImageSource& source = **image;

  struct Case {
    std::uint64_t address, length;
    bool lent;
  };
  const Case cases[] = {
      {0x10000, 4096, true}, {0x10800, 4096, true},  {0x11FFF, 1, true},  {0x20000, 100, true}, {0x20010, 100, false},
      {0x30000, 4, false},   {0x2FFFF, 2, false},    {0x40000, 4, false}, {0x12000, 1, false},  {0x10000, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.address << "+" << c.length);
    const auto lent = source.view(c.address, c.length);
    ASSERT_EQ(lent.has_value(), c.lent);
    if (!lent) continue;
    const auto read = source.read(c.address, c.length);
    ASSERT_TRUE(read);
    EXPECT_TRUE(std::equal(lent->begin(), lent->end(), read->begin(), read->end()));
  }
  EXPECT_TRUE(source.read(0x20010, 100)) << "what is not lent can still be read";
}

}  // namespace
}  // namespace quorvane::reader
