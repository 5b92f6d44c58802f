// The rules by which the Windows process code reads the system's answers, over plain numbers.
#include <gtest/gtest.h>

#include <limits>
#include <map>

#include "reader/windows_memory.hpp"

namespace quorvane::reader::windows {
namespace {

constexpr std::uint32_t kReserve = 0x2000;
constexpr std::uint32_t kFree = 0x10000;

TEST(WindowsMemory, ReadableRegionRule) {
  struct Case {
    std::uint32_t state;
    std::uint32_t protect;
    std::uint64_t size;
    bool readable;
  };
  const Case cases[] = {
      {kMemCommit, 0x02, 0x1000, true},           // PAGE_READONLY
      {kMemCommit, 0x04, 0x1000, true},           // PAGE_READWRITE
      {kMemCommit, 0x08, 0x1000, true},           // PAGE_WRITECOPY
      {kMemCommit, 0x20, 0x1000, true},           // PAGE_EXECUTE_READ
      {kMemCommit, 0x40, 0x1000, true},           // PAGE_EXECUTE_READWRITE
      {kMemCommit, 0x80, 0x1000, true},           // PAGE_EXECUTE_WRITECOPY
      {kMemCommit, 0x04 | 0x200, 0x1000, true},   // no-cache does not matter
      {kMemCommit, 0x04 | 0x400, 0x1000, true},   // write-combine does not matter
      {kMemCommit, 0x04 | 0x100, 0x1000, false},  // guard page
      {kMemCommit, 0x01, 0x1000, false},          // PAGE_NOACCESS
      {kMemCommit, 0x10, 0x1000, false},          // PAGE_EXECUTE alone
      {kMemCommit, 0x04 | 0x02, 0x1000, false},   // two protections at once
      {kMemCommit, 0x00, 0x1000, false},
      {kMemCommit, 0x04, 0, false},               // empty
      {kReserve, 0x04, 0x1000, false},
      {kFree, 0x04, 0x1000, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_readable_region({0x10000, c.size, c.state, c.protect}), c.readable)
        << std::hex << "state 0x" << c.state << " protect 0x" << c.protect << " size 0x" << c.size;
  }
}

TEST(WindowsMemory, WalkStepsByRegionsAndOverFailures) {
  // A small address space: regions by base; a query inside a region answers that region; the
  // addresses in `fails` cannot be queried.
  const std::map<std::uint64_t, QueriedRegion> space{
      {0x10000, {0x10000, 0x3000, kMemCommit, 0x04}},
      {0x13000, {0x13000, 0x1000, kReserve, 0x01}},
      {0x14000, {0x14000, 0x2000, kMemCommit, 0x104}},
      // 0x16000 … 0x17fff cannot be queried
      {0x18000, {0x18000, 0x800, kMemCommit, 0x02}},  // smaller than a page: the walk still moves a page
      {0x19000, {0x19000, 0x7ffffffe7000, kMemCommit, 0x20}},
  };
  std::vector<std::uint64_t> asked;
  const auto regions = walk_regions([&](std::uint64_t address) -> std::optional<QueriedRegion> {
    asked.push_back(address);
    auto it = space.upper_bound(address);
    if (it == space.begin()) return std::nullopt;
    --it;
    if (address >= 0x16000 && address < 0x18000) return std::nullopt;
    return it->second;
  });
  EXPECT_EQ(regions, (std::vector<MemoryRegion>{{0x10000, 0x3000}, {0x18000, 0x800}, {0x19000, 0x7ffffffe7000}}));
  EXPECT_EQ(asked, (std::vector<std::uint64_t>{0x10000, 0x13000, 0x14000, 0x16000, 0x17000, 0x18000, 0x19000}));
}

TEST(WindowsMemory, WalkEndsWhenARegionReachesTheEndOfTheAddressSpace) {
  int queries = 0;
  const auto regions = walk_regions([&](std::uint64_t address) -> std::optional<QueriedRegion> {
    ++queries;
    // One region whose end overflows a signed 64-bit address.
    return QueriedRegion{address, std::numeric_limits<std::uint64_t>::max() - address, kMemCommit, 0x04};
  });
  EXPECT_EQ(queries, 1);
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_EQ(regions[0].base, kFirstQueryAddress);
}

TEST(WindowsMemory, AnAnswerBehindTheQueryStillMovesTheWalkOn) {
  std::vector<std::uint64_t> asked;
  walk_regions([&](std::uint64_t address) -> std::optional<QueriedRegion> {
    asked.push_back(address);
    if (asked.size() == 3) return QueriedRegion{kLastUserAddress, 0x1000, kFree, 0x01};  // jump to the end
    return QueriedRegion{0x10000, 0x1000, kMemCommit, 0x04};  // always the first region again
  });
  EXPECT_EQ(asked, (std::vector<std::uint64_t>{0x10000, 0x11000, 0x12000}));
}

TEST(WindowsMemory, OpenFailureText) {
  EXPECT_EQ(open_process_failure_text(1234, 5), "OpenProcess(pid=1234) failed: GetLastError = 0x00000005");
  EXPECT_EQ(open_process_failure_text(0, 0xC0000022), "OpenProcess(pid=0) failed: GetLastError = 0xc0000022");
  EXPECT_EQ(open_process_failure_text(4294967295u, 87), "OpenProcess(pid=4294967295) failed: GetLastError = 0x00000057");
}

}  // namespace
}  // namespace quorvane::reader::windows
