/*
 * Exercises open_image and the source it returns, on small image files built from lists of regions
 * and written to temporary files. The read tests compare results with the bytes the regions were
 * made from: a read may cross adjacent regions but fails whole if any byte is unreadable. The
 * refusal tests start from one valid image, patch a field or cut it short, and look for the
 * problem and the path in the error. Paths that are not regular files are refused too, a FIFO
 * without waiting for a writer.
 */
#include "reader/image_source.hpp"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <future>
#include <optional>
#include <string>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

#include "fixtures/element_builder.hpp"
#include "fixtures/image_writer.hpp"

namespace quorvane::reader {
namespace {

using fixtures::RegionContent;

// Byte i is 31i + seed cut to 8 bits, so seed 1 gives 1, 32, 63. The seeds used here give
// different bytes at the same offset, which exposes a read from the wrong region.
std::vector<std::uint8_t> pattern(std::size_t n, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + seed);
  return bytes;
}

// Two adjacent readable regions, an unreadable one right after them, a gap, one more readable one.
struct Layout {
  std::vector<std::uint8_t> a = pattern(0x1000, 1);
  std::vector<std::uint8_t> b = pattern(0x1000, 2);
  std::vector<std::uint8_t> d = pattern(0x100, 3);
  // Built from a, b and d, so it has to be declared after them: members are initialised in
  // declaration order.
  std::vector<RegionContent> regions{RegionContent::readable(0x10000, a), RegionContent::readable(0x11000, b),
                                     RegionContent::unreadable(0x12000, 0x1000),
                                     RegionContent::readable(0x20000, d)};
  // Memory as a reader should see it, for the readable stretches.
  std::vector<std::uint8_t> joined() const {
    auto all = a;
    all.insert(all.end(), b.begin(), b.end());
    return all;
  }
};

// The member order matters: layout supplies the image bytes, file writes them and source opens the
// path. Destruction runs in reverse, so the source goes before the file it was opened from.
class ImageSourceTest : public ::testing::Test {
 protected:
  Layout layout;
  fixtures::TempFile file{fixtures::image_bytes(layout.regions)};
  std::unique_ptr<ImageSource> source = [this] {
    auto opened = open_image(file.path());
    // EXPECT rather than ASSERT, because ASSERT returns from the function without a value and this
    // lambda must return the source.
    EXPECT_TRUE(opened.has_value()) << opened.error();
    return std::move(*opened);
  }();
};

TEST_F(ImageSourceTest, ListsEveryReadableRegionAscending) {
  const std::vector<MemoryRegion> expected{{0x10000, 0x1000}, {0x11000, 0x1000}, {0x20000, 0x100}};
  EXPECT_EQ(source->regions(), expected);
}

TEST_F(ImageSourceTest, ReadsSucceedOnlyWhenEveryByteIsReadable) {
  const auto joined = layout.joined();
  const auto slice = [&](std::size_t from, std::size_t n) {
    return std::optional<Bytes>(Bytes(joined.begin() + static_cast<std::ptrdiff_t>(from),
                                      joined.begin() + static_cast<std::ptrdiff_t>(from + n)));
  };
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    const char* what;
    std::uint64_t address;
    std::uint64_t length;
    std::optional<Bytes> expected;
  };
  // Ends are exclusive: 4 bytes at 0x11ffc stop at 0x12000, and a fifth would be the first
  // unreadable one. The read at 0x12ff0 ends at 0x20010, so it starts in the unreadable region,
  // crosses the gap and finishes inside the last region. The wrapping case has its computed end at
  // 5, which would pass a check that only compares the end with a limit.
  const std::vector<Case> cases{
      {"length 0 outside every region", 0x5, 0, Bytes{}},
      {"length 0 in an unreadable region", 0x12010, 0, Bytes{}},
      {"one whole region", 0x10000, 0x1000, slice(0, 0x1000)},
      {"inside a region", 0x10123, 17, slice(0x123, 17)},
      {"across two adjacent regions", 0x10ff0, 0x20, slice(0xff0, 0x20)},
      {"both adjacent regions whole", 0x10000, 0x2000, slice(0, 0x2000)},
      {"ending on the last readable byte", 0x11ffc, 4, slice(0x1ffc, 4)},
      {"last byte in an unreadable region", 0x11ffc, 5, std::nullopt},
      {"inside an unreadable region", 0x12000, 4, std::nullopt},
      {"over the gap after an unreadable region", 0x12ff0, 0xd020, std::nullopt},
      {"last byte past the final region", 0x200fd, 4, std::nullopt},
      {"below the first region", 0xfffe, 4, std::nullopt},
      {"in the gap", 0x18000, 1, std::nullopt},
      {"address plus length wraps around", kMax - 2, 8, std::nullopt},
      {"a length no image can hold", 0x10000, kMax / 2, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(source->read(c.address, c.length), c.expected) << c.what;
    // The largest length, about 2^63, cannot be allocated as a buffer, so only read is tried on
    // it; 0xd020 is still below the bound.
    if (c.length <= 0x10000) {
      Bytes buffer(c.length, 0xEE);
      const auto got = source->read_into(c.address, buffer);
      EXPECT_EQ(got.has_value(), c.expected.has_value()) << c.what;
      if (got && c.expected) {
        EXPECT_EQ(*got, c.length) << c.what;
        EXPECT_EQ(buffer, *c.expected) << c.what;
      }
    }
  }
  EXPECT_EQ(source->read(0x20000, 0x100), std::optional<Bytes>(layout.d));
}

TEST_F(ImageSourceTest, WordReadsAreLittleEndianAndNeedAllFourBytes) {
  const auto& a = layout.a;
  // The bytes are 0xC1, 0xE0, 0xFF and 0x1E, giving 0x1EFFE0C1. The top byte is cast first, as it
  // would otherwise be shifted as a signed int.
  const std::uint32_t expected = a[0x40] | a[0x41] << 8 | a[0x42] << 16 | static_cast<std::uint32_t>(a[0x43]) << 24;
  EXPECT_EQ(read_u32(*source, 0x10040), expected);
  EXPECT_EQ(read_u32(*source, 0x11ffd), std::nullopt);  // three readable bytes, then unreadable
  EXPECT_EQ(read_u32(*source, 0x200fe), std::nullopt);  // two bytes left in the last region
}

// Search chunks are read from the file rather than copied out of the mapping; the same contract
// holds across adjacent regions, and any unreadable byte still fails the whole span.
TEST(ImageSourceLargeReads, ReadFromTheFileAcrossAdjacentRegionsOrNotAtAll) {
  const auto a = pattern(0x14000, 4);
  const auto b = pattern(0xC000, 5);
  const std::vector<RegionContent> regions{RegionContent::readable(0x100000, a), RegionContent::readable(0x114000, b),
                                           RegionContent::unreadable(0x120000, 0x1000)};
  fixtures::TempFile file{fixtures::image_bytes(regions)};
  auto source = open_image(file.path());
  ASSERT_TRUE(source.has_value()) << source.error();
  auto joined = a;
  joined.insert(joined.end(), b.begin(), b.end());
  struct Case {
    const char* what;
    std::uint64_t address;
    std::size_t length;
    bool readable;
  };
  // The third read ends at 0x120001, one byte into the unreadable region. The last covers 0xF0000
  // to 0xFFFFF and stops right below the first region.
  for (const Case& c : {Case{"both regions whole", 0x100000, 0x20000, true},
                        Case{"across the border", 0x100007, 0x18001, true},
                        Case{"one byte into the unreadable region", 0x108000, 0x18001, false},
                        Case{"starting in a gap", 0xF0000, 0x10000, false}}) {
    std::vector<std::uint8_t> buffer(c.length, 0xEE);
    const auto got = (*source)->read_into(c.address, buffer);
    ASSERT_EQ(got.has_value(), c.readable) << c.what;
    if (!got) continue;
    EXPECT_EQ(*got, c.length) << c.what;
    const auto from = joined.begin() + static_cast<std::ptrdiff_t>(c.address - 0x100000);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), from)) << c.what;
  }
}

// A source whose transfers come up short, as a process read can.
class ShortSource final : public MemorySource {
 public:
  std::optional<Bytes> read(std::uint64_t, std::uint64_t length) override {
    // One byte short of the request; the check for 0 keeps length - 1 from wrapping to the 64-bit
    // maximum.
    return Bytes(static_cast<std::size_t>(length > 0 ? length - 1 : 0), 0x11);
  }
  std::vector<MemoryRegion> regions() override { return {{0x1000, 0x1000}}; }
};

TEST(ReadU32, ShortTransferGivesNothing) {
  ShortSource source;
  // Of the 4 bytes asked for 3 arrive, and a value made from those would look like real data.
  EXPECT_EQ(read_u32(source, 0x1000), std::nullopt);
}

// The valid three-region image every malformed case starts from: region 0 readable at 0x10000,
// region 1 readable at 0x11000, region 2 unreadable at 0x20000.
std::vector<std::uint8_t> valid_image() {
  const std::vector<RegionContent> regions{RegionContent::readable(0x10000, pattern(0x100, 7)),
                                           RegionContent::readable(0x11000, pattern(0x100, 8)),
                                           RegionContent::unreadable(0x20000, 0x1000)};
  return fixtures::image_bytes(regions);
}

// Field positions of the documented layout.
constexpr std::size_t entry(std::size_t region) { return 32 + 32 * region; }
constexpr std::size_t kBase = 0, kSize = 8, kFileOffset = 16, kFlags = 24;

// The baseline for the refusals: if this image were refused, a patched one could fail for a reason
// other than its patch.
TEST(OpenImage, AcceptsTheUnpatchedImage) {
  fixtures::TempFile file(valid_image());
  EXPECT_TRUE(open_image(file.path()).has_value());
}

TEST(OpenImage, RefusesMalformedFilesNamingTheProblem) {
  using Patch = std::function<void(std::vector<std::uint8_t>&)>;
  // Captures by value, since the patch runs after this call's parameters are gone.
  const auto set64 = [](std::size_t at, std::uint64_t v) {
    return Patch([=](std::vector<std::uint8_t>& f) { fixtures::put_u64(f, at, v); });
  };
  const auto set32 = [](std::size_t at, std::uint32_t v) {
    return Patch([=](std::vector<std::uint8_t>& f) { fixtures::put_u32(f, at, v); });
  };
  struct Case {
    const char* what;
    Patch patch;
    const char* message;
  };
  // Several patches sit on an edge. Region 0 ends at 0x100ff, so that base for region 1 overlaps
  // by one byte. A data offset of 2^64 - 128 plus the size 0x100 wraps to 0x80, which looks like a
  // place inside the file. Region 1 grown to 0x100000 also reaches over region 2, yet the data
  // error is the one expected, so it has to be reported first.
  const std::vector<Case> cases{
      {"empty file", [](auto& f) { f.clear(); }, "too short"},
      {"header cut short", [](auto& f) { f.resize(31); }, "too short"},
      {"bad magic", [](auto& f) { f[3] = 'X'; }, "bad magic"},
      {"version 2", set32(8, 2), "unsupported version 2"},
      {"version 0", set32(8, 0), "unsupported version 0"},
      {"table longer than the file", set32(12, 0x10000000), "region table of 268435456 regions runs past the end"},
      {"size 0", set64(entry(1) + kSize, 0), "region 1 has size 0"},
      {"unknown flag bit", set64(entry(0) + kFlags, 2), "region 0 has unknown flags 0x2"},
      {"high flag bit on an unreadable region", set64(entry(2) + kFlags, 0x8000000000000001), "unknown flags"},
      {"unsorted", set64(entry(1) + kBase, 0x8000), "not sorted"},
      {"overlapping", set64(entry(1) + kBase, 0x100ff), "region 1 at 0x100ff overlaps region 0"},
      {"same base twice", set64(entry(1) + kBase, 0x10000), "overlaps"},
      {"data offset past the end", set64(entry(1) + kFileOffset, 0x100000), "region 1 has data past the end"},
      {"data running off the end", set64(entry(1) + kSize, 0x100000), "region 1 has data past the end"},
      {"data offset wrapping around", set64(entry(0) + kFileOffset, ~std::uint64_t{0x7f}), "data past the end"},
      {"region wrapping the address space", set64(entry(2) + kSize, ~std::uint64_t{0}), "address space"},
      {"unreadable region with stored bytes", set64(entry(2) + kFileOffset, 0x1000), "unreadable region 2"},
  };
  for (const auto& c : cases) {
    auto bytes = valid_image();
    c.patch(bytes);
    fixtures::TempFile file(bytes);
    const auto opened = open_image(file.path());
    ASSERT_FALSE(opened.has_value()) << c.what;
    EXPECT_NE(opened.error().find(c.message), std::string::npos) << c.what << ": " << opened.error();
    EXPECT_NE(opened.error().find(file.path().string()), std::string::npos) << c.what << ": " << opened.error();
  }
}

TEST(OpenImage, ReportsFilesThatCannotBeOpened) {
  const auto missing = open_image("/nonexistent/quorvane/memory.qvmem");
  ASSERT_FALSE(missing.has_value());
  EXPECT_NE(missing.error().find("cannot open"), std::string::npos) << missing.error();
  const auto directory = open_image(std::filesystem::temp_directory_path());
  ASSERT_FALSE(directory.has_value());
  EXPECT_NE(directory.error().find("not a regular file"), std::string::npos) << directory.error();
#ifndef _WIN32
  const auto device = open_image("/dev/zero");
  ASSERT_FALSE(device.has_value());
  EXPECT_NE(device.error().find("it is a device, not a regular file"), std::string::npos) << device.error();
#endif
}

#ifndef _WIN32
// Opening a FIFO for reading waits for a writer: it is refused before that.
TEST(OpenImage, AFifoIsRefusedAtOnce) {
  // The process id keeps test runs going on at the same time from sharing a path.
  const auto fifo = std::filesystem::temp_directory_path() / ("quorvane-fifo-" + std::to_string(::getpid()) + ".qvmem");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The thread hands back only the failure text: the image itself never leaves it.
  auto opening = std::async(std::launch::async, [&]() -> std::optional<std::string> {
    auto opened = open_image(fifo);
    if (opened) return std::nullopt;
    return opened.error();
  });
  // A future from std::async waits for its thread when destroyed, so just leaving the test here
  // would hang. The writer opens with O_NONBLOCK, so it fails at once instead of waiting if nobody
  // is reading.
  if (opening.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << "open_image waited on the FIFO";
    ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));  // lets the waiting open go
  }
  const auto failure = opening.get();
  // Removed before the assertions, which may leave the test early.
  std::filesystem::remove(fifo);
  ASSERT_TRUE(failure.has_value()) << "a FIFO opened as an image";
  EXPECT_NE(failure->find("it is a FIFO (named pipe), not a regular file"), std::string::npos) << *failure;
}
#endif

TEST(OpenImage, AnImageWithoutRegionsReadsNothing) {
  auto bytes = valid_image();
  // Byte 12 holds the region count; the old table and data stay in the file, but no region refers
  // to them.
  fixtures::put_u32(bytes, 12, 0);
  fixtures::TempFile file(bytes);
  auto opened = open_image(file.path());
  ASSERT_TRUE(opened.has_value()) << opened.error();
  EXPECT_TRUE((*opened)->regions().empty());
  EXPECT_EQ((*opened)->read(0x10000, 4), std::nullopt);
  EXPECT_EQ((*opened)->read(0x10000, 0), std::optional<Bytes>(Bytes{}));
}

}  // namespace
}  // namespace quorvane::reader
