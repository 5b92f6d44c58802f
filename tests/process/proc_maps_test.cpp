#include "reader/proc_maps.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane::reader {
namespace {

// Lines as a 64-bit kernel writes them, with the padding before the path.
constexpr std::string_view kCanned =
    "00010000-00011000 r--p 00000000 00:00 0 \n"
    "55d4c3a00000-55d4c3a02000 r--p 00000000 fd:01 1837462                    /usr/bin/fm.exe\n"
    "55d4c3a02000-55d4c3a05000 r-xp 00002000 fd:01 1837462                    /usr/bin/fm.exe\n"
    "55d4c4a1e000-55d4c4a3f000 rw-p 00000000 00:00 0                          [heap]\n"
    "7f3a1c000000-7f3a1c021000 rw-p 00000000 00:00 0 \n"
    "7f3a1c021000-7f3a20000000 ---p 00000000 00:00 0 \n"
    "7f3a20000000-7f3a20001000 rw-s 00000000 00:05 42                         /dev/shm/my file (deleted)\n"
    "7ffd8e0f2000-7ffd8e113000 rw-p 00000000 00:00 0                          [stack]\n"
    "7ffd8e1c4000-7ffd8e1c8000 r--p 00000000 00:00 0                          [vvar]\n"
    "7ffd8e1c8000-7ffd8e1ca000 r-xp 00000000 00:00 0                          [vdso]\n"
    "ffffffffff600000-ffffffffff601000 --xp 00000000 00:00 0                  [vsyscall]\n";

TEST(ParseProcMaps, ReadsEveryFieldOfCannedLines) {
  const auto entries = parse_proc_maps(kCanned);
  ASSERT_EQ(entries.size(), 11u);
  EXPECT_EQ(entries[2], (MapsEntry{0x55d4c3a02000, 0x55d4c3a05000, true, false, true, false, 0x2000, 1837462,
                                   "/usr/bin/fm.exe"}));
  EXPECT_EQ(entries[4], (MapsEntry{0x7f3a1c000000, 0x7f3a1c021000, true, true, false, false, 0, 0, ""}));
  EXPECT_EQ(entries[6].path, "/dev/shm/my file (deleted)");
  EXPECT_TRUE(entries[6].shared);
  EXPECT_FALSE(entries[5].readable);
  EXPECT_EQ(entries[10].start, 0xffffffffff600000u);
}

TEST(ParseProcMaps, KeepsWhatATruncatedFileDescribes) {
  // Cut inside the fourth line's end address: that line is dropped, the three before it remain.
  const auto cut = kCanned.substr(0, kCanned.find("-55d4c4a3f000") + 5);
  const auto entries = parse_proc_maps(cut);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries.back().end, 0x55d4c3a05000u);
  // A last line without its line feed but with every field still counts.
  EXPECT_EQ(parse_proc_maps("1000-2000 r--p 0 00:00 0").size(), 1u);
}

TEST(ParseProcMaps, SkipsGarbageLines) {
  const std::vector<std::string> garbage{
      "",
      "\n\n",
      "hello world",
      "1000 r--p 00000000 00:00 0",            // no range
      "2000-1000 r--p 00000000 00:00 0",       // end before start
      "1000-1000 r--p 00000000 00:00 0",       // empty
      "1000-2000 rw-- 00000000 00:00 0",       // sharing flag missing
      "1000-2000 r--p 00000000 00:00",         // no inode
      "1000-2000 r--p 0000zz00 00:00 0",       // offset not hexadecimal
      "1000-2000 r--p 00000000 0000 0",        // device without colon
      "10000000000000000-10000000000000001 r--p 0 00:00 0",  // address beyond 64 bits
      "1000-2000 r--p 0 00:00 0x",             // inode not decimal
      "\xff\xfe\x00\x01",
  };
  for (const auto& text : garbage) EXPECT_TRUE(parse_proc_maps(text).empty()) << text;
  EXPECT_EQ(parse_proc_maps("junk\n1000-2000 r--p 0 00:00 0\n\x01\x02\n").size(), 1u);
}

TEST(ReadableRegions, KeepsReadableUserMemoryOnly) {
  const auto regions = readable_regions(parse_proc_maps(kCanned));
  const std::vector<MemoryRegion> expected{
      {0x10000, 0x1000},
      {0x55d4c3a00000, 0x2000},
      {0x55d4c3a02000, 0x3000},
      {0x55d4c4a1e000, 0x21000},
      {0x7f3a1c000000, 0x21000},
      {0x7f3a20000000, 0x1000},
      {0x7ffd8e0f2000, 0x21000},
      {0x7ffd8e1c8000, 0x2000},
  };
  EXPECT_EQ(regions, expected);
}

TEST(ReadableRegions, ClipsToTheUserRangeAndNeverOverlaps) {
  const auto regions = readable_regions(parse_proc_maps(
      "8000-12000 r--p 0 00:00 0\n"          // starts below 64 KiB
      "20000-30000 r--p 0 00:00 0\n"
      "28000-34000 r--p 0 00:00 0\n"         // overlaps the one before
      "40000-41000 r--p 0 00:00 0\n"
      "3f000-40000 r--p 0 00:00 0\n"         // out of order
      "7ffffffff000-800000001000 r--p 0 00:00 0\n"));
  const std::vector<MemoryRegion> expected{
      {0x10000, 0x2000}, {0x20000, 0x10000}, {0x30000, 0x4000}, {0x3f000, 0x1000}, {0x40000, 0x1000},
      {0x7ffffffff000, 0xfff},
  };
  EXPECT_EQ(regions, expected);
}

}  // namespace
}  // namespace quorvane::reader
