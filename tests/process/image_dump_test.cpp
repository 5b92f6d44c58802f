/*
 * Dumps made-up memory to an image file and checks the result from three sides: the summary and
 * progress reports, the raw header and table in the file, and the bytes open_image gives back. The
 * raw check decodes the file by itself, so a mistake shared by writer and reader cannot hide. The
 * other tests cover an empty source and dumps that fail, where the error must name the path and
 * whatever stood there must survive. One of them changes process-wide settings and has to put them
 * back before going on.
 */
#include "reader/image_dump.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "reader/image_source.hpp"
#include "support/memory_fixture.hpp"
#include "support/temp_dir.hpp"

namespace quorvane::reader {
namespace {

using testing::FailingSource;
using testing::FakeMemory;
using testing::TempDir;

constexpr std::uint64_t kMiB = 0x10'0000;

// Decodes width bytes, lowest first. There is no bounds check, so callers assert the file size
// beforehand. The cast comes before the shift because shifting a plain int by 32 or more is
// undefined.
std::uint64_t le(const std::vector<std::uint8_t>& bytes, std::size_t at, int width) {
  std::uint64_t value = 0;
  for (int i = 0; i < width; ++i) value |= static_cast<std::uint64_t>(bytes[at + i]) << (8 * i);
  return value;
}

// A file that cannot be opened gives an empty vector, which the size and content checks then
// report.
std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void fill(std::vector<std::uint8_t>& bytes, std::uint8_t seed) {
  // i * 31 repeats every 256 bytes, so i >> 12 is added to make neighbouring 4 KiB pages differ:
  // with seed 1, byte 0 is 1 and byte 4096 is 2.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + seed + (i >> 12));
}

TEST(DumpImage, RecordsReadableMemoryAndMarksWhatCouldNotBeRead) {
  FakeMemory memory;
  auto& big = memory.add_region(0x1000'0000, 3 * kMiB);
  fill(big, 1);
  memory.add_unreadable(0x2000'0000, 0x5000);
  auto& joined_a = memory.add_region(0x3000'0000, 0x2000);
  auto& joined_b = memory.add_region(0x3000'2000, 0x1800);  // right after: one stretch in the image
  fill(joined_a, 2);
  fill(joined_b, 3);
  // The middle megabyte of the big region fails, as memory that goes away while it is read.
  FailingSource source(memory, [](std::uint64_t address, std::uint64_t) {
    return address >= 0x1000'0000 + kMiB && address < 0x1000'0000 + 2 * kMiB;
  });

  TempDir dir;
  const auto path = dir.path() / "capture.qvmem";
  std::vector<DumpProgress> reports;
  const auto summary = dump_image(source, path, [&](const DumpProgress& p) { reports.push_back(p); });
  ASSERT_TRUE(summary) << summary.error();
  // Counts the regions of the source, not the rows of the table: four regions become five rows,
  // because the failed megabyte splits the first into three and the last two are joined.
  EXPECT_EQ(summary->regions, 4u);
  EXPECT_EQ(summary->recorded_bytes, 2 * kMiB + 0x3800);
  // The loss must be narrowed to the megabyte that failed, plus the region that was unreadable
  // from the start.
  EXPECT_EQ(summary->unreadable_bytes, kMiB + 0x5000);
  EXPECT_EQ(summary->unreadable_stretches, 2u);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().region, 4u);
  // Progress counts memory that could not be read as well, so it still reaches the total.
  EXPECT_EQ(reports.back().bytes, reports.back().total);
  EXPECT_EQ(reports.back().total, 3 * kMiB + 0x5000 + 0x3800);

  // The table, read straight from the documented layout.
  const auto file = file_bytes(path);
  // A 32-byte header and five rows of 32 bytes, 192 in all, must be there before le() indexes
  // them.
  ASSERT_GE(file.size(), 32u + 5 * 32);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 8), "QVMEMIMG");
  EXPECT_EQ(le(file, 8, 4), 1u);
  ASSERT_EQ(le(file, 12, 4), 5u);
  struct Row {
    std::uint64_t base, size, flags;
  };
  const Row expected[] = {
      {0x1000'0000, kMiB, 0}, {0x1000'0000 + kMiB, kMiB, 1}, {0x1000'0000 + 2 * kMiB, kMiB, 0},
      {0x2000'0000, 0x5000, 1}, {0x3000'0000, 0x3800, 0},
  };
  for (std::size_t i = 0; i < 5; ++i) {
    // Each row holds base, size, file offset and flags, eight bytes apiece; flag 1 marks a stretch
    // without data.
    const std::size_t at = 32 + i * 32;
    EXPECT_EQ(le(file, at, 8), expected[i].base) << i;
    EXPECT_EQ(le(file, at + 8, 8), expected[i].size) << i;
    EXPECT_EQ(le(file, at + 24, 8), expected[i].flags) << i;
    // Nothing is stored for an unreadable stretch, so its file offset stays 0.
    if (expected[i].flags == 1) {
      EXPECT_EQ(le(file, at + 16, 8), 0u) << i;
    }
  }

  // And as the reader sees it: the same bytes where they could be read, nothing elsewhere.
  auto image = open_image(path);
  ASSERT_TRUE(image) << image.error();
  auto& replay = **image;
  EXPECT_EQ(replay.read(0x1000'0000, kMiB), std::vector<std::uint8_t>(big.begin(), big.begin() + kMiB));
  EXPECT_EQ(replay.read(0x1000'0000 + 2 * kMiB, kMiB), std::vector<std::uint8_t>(big.begin() + 2 * kMiB, big.end()));
  // Four recorded bytes followed by four lost ones: a read that is only partly covered gives
  // nothing.
  EXPECT_EQ(replay.read(0x1000'0000 + kMiB - 4, 8), std::nullopt);
  EXPECT_EQ(replay.read(0x2000'0000, 4), std::nullopt);
  auto joined = joined_a;
  joined.insert(joined.end(), joined_b.begin(), joined_b.end());
  // This read crosses 0x3000'2000, where one source region ended and the next began.
  EXPECT_EQ(replay.read(0x3000'0000, 0x3800), joined);
}

TEST(DumpImage, ASourceWithoutMemoryGivesAnEmptyImage) {
  FakeMemory memory;
  TempDir dir;
  const auto path = dir.path() / "empty.qvmem";
  ASSERT_TRUE(dump_image(memory, path));
  auto image = open_image(path);
  ASSERT_TRUE(image) << image.error();
  EXPECT_TRUE((*image)->regions().empty());
}

TEST(DumpImage, AnUnwritableFileIsAFailureThatNamesIt) {
  FakeMemory memory;
  fill(memory.add_region(0x10000, 0x1000), 4);
  TempDir dir;
  // The missing parent folder makes the dump fail for root too, which a permission refusal would
  // not.
  const auto path = dir.path() / "no such folder" / "capture.qvmem";
  const auto result = dump_image(memory, path);
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().find(path.string()), std::string::npos) << result.error();
  EXPECT_FALSE(std::filesystem::exists(path));
}

// What is at the output path is never removed or changed by a dump that fails: a directory, a
// device node, an earlier image. Nothing is left beside it either.
TEST(DumpImage, AFailedDumpLeavesWhatWasAtItsPathAsItWas) {
  FakeMemory memory;
  // Well above the 1 MiB file limit set further down, so that dump fails after writing has begun.
  fill(memory.add_region(0x10000, 4 * kMiB), 5);
  TempDir dir;

  const auto folder = dir.path() / "captures";
  std::filesystem::create_directories(folder / "inside");
  const auto into_folder = dump_image(memory, folder);
  ASSERT_FALSE(into_folder);
  EXPECT_NE(into_folder.error().find(folder.string() + " is a directory; give a file name"), std::string::npos)
      << into_folder.error();
  EXPECT_TRUE(std::filesystem::is_directory(folder / "inside"));

  // Making a device node needs root; the expected listing at the end depends on the same
  // condition.
  if (::geteuid() == 0) {
    const auto node = dir.path() / "full";
    ASSERT_EQ(::mknod(node.c_str(), S_IFCHR | 0600, ::makedev(1, 7)), 0);
    const auto onto_device = dump_image(memory, node);
    ASSERT_FALSE(onto_device);
    EXPECT_NE(onto_device.error().find(node.string() + " is not a regular file; give a file name"), std::string::npos)
        << onto_device.error();
    struct stat info {};
    ASSERT_EQ(::stat(node.c_str(), &info), 0) << "the device node is still there";
    // Checks type and device number, since a regular file put in the node's place would also pass
    // stat.
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    EXPECT_EQ(info.st_rdev, ::makedev(1, 7));
  }

  // An earlier image, and a dump that fails half-way through writing (the file size limit).
  const auto image = dir.path() / "game.qvmem";
  std::ofstream(image, std::ios::binary) << "the earlier image";
  // By default SIGXFSZ kills the process. Ignored, it lets the write past the limit fail with an
  // error that the dump can report.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit small = old_limit;
  // Only the soft limit is lowered; with the hard one unchanged, the old value can be restored
  // without privileges.
  small.rlim_cur = kMiB;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto over = dump_image(memory, image);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  // Limit and handler are restored before the result is asserted, because a failing ASSERT leaves
  // the function at once and later tests would inherit them.
  std::signal(SIGXFSZ, old_handler);
  ASSERT_FALSE(over);
  EXPECT_NE(over.error().find(image.string()), std::string::npos) << over.error();
  const auto kept = file_bytes(image);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "the earlier image");

  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) left.push_back(entry.path().filename().string());
  // Directory iteration has no fixed order, so the names are sorted; "full" is inserted at index 1
  // below to keep the expected list sorted too.
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected{"captures", "game.qvmem"};
  if (::geteuid() == 0) expected.insert(expected.begin() + 1, "full");
  EXPECT_EQ(left, expected) << "no partial file stays beside them";

  // And a dump that succeeds replaces the earlier image whole.
  ASSERT_TRUE(dump_image(memory, image));
  // The header and table come on top of the 4 MiB of data, so the file must be larger than that.
  EXPECT_GT(std::filesystem::file_size(image), 4 * kMiB);
}

}  // namespace
}  // namespace quorvane::reader
