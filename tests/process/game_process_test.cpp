/*
 * Checks the name rule for the game, the text given for a failed open, and reading through
 * GameProcess. The name and text tests are pure calls with made-up pids, error numbers and
 * ptrace_scope values. The reading tests have the process open itself, so the expected bytes can
 * be compared directly with its own memory. Their fixture maps three pages, fills them, and only
 * then closes off the middle one, which gives known edges between readable and unreadable memory.
 */
#include "reader/game_process.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "reader/process_linux.hpp"

namespace quorvane::reader {
namespace {

TEST(GameProcessName, MatchesFmExeInAnyCaseAndNothingElse) {
  struct Case {
    std::string name;
    bool matches;
  };
  // Several near misses are six bytes long like the real name, so a length check alone does not
  // reject them: the one ending in a NUL, the one with an underscore for the dot, and the one with
  // a two-byte UTF-8 letter. The newline case means that a name read from /proc must have its line
  // end removed first.
  const Case cases[] = {
      {"fm.exe", true},      {"FM.EXE", true},      {"Fm.Exe", true},    {"fM.eXe", true},
      {"fm.exe.bak", false}, {"xfm.exe", false},    {"fm.exe ", false},  {" fm.exe", false},
      {"fm.ex", false},      {"fm_exe", false},     {"", false},         {std::string("fm.ex\0", 6), false},
      {"fm.exe\n", false},   {"fm\xC3\xA9xe", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_game_process_name(c.name), c.matches) << c.name;
}

TEST(OpenFailureText, ARefusalSaysWhichProcessWhyAndHowToAllowIt) {
  // The third argument is the program's own path, which has to appear in the setcap command; the
  // last is the current ptrace_scope.
  const auto text = open_failure_text(1234, EPERM, "/opt/quorvane/quorvane", 1);
  for (const char* part : {"fm.exe (pid 1234)", "refused", "ptrace",
                           "sudo setcap cap_sys_ptrace=ep /opt/quorvane/quorvane",
                           "sudo sysctl kernel.yama.ptrace_scope=0", "(it is 1 now)"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << " in: " << text;
  }
  // With the scope unknown, the text must not claim a current value.
  EXPECT_EQ(open_failure_text(1234, EACCES, "q", std::nullopt).find("it is"), std::string::npos);
}

TEST(OpenFailureText, WithOpenRulesTheGameBelongsToAnotherUser) {
  // At scope 0 the sysctl advice would change nothing, so it must be absent and the text points to
  // the game's user instead.
  const auto text = open_failure_text(5, EPERM, "/usr/bin/quorvane", 0);
  EXPECT_NE(text.find("cap_sys_ptrace"), std::string::npos);
  EXPECT_NE(text.find("as the user the game runs as"), std::string::npos);
  EXPECT_EQ(text.find("ptrace_scope=0"), std::string::npos);
}

TEST(OpenFailureText, TheStrictestPtraceScopeNeedsARestart) {
  // Linux does not let scope 3 be lowered while it runs, so offering the sysctl command would
  // mislead.
  const auto text = open_failure_text(77, EPERM, "/usr/bin/quorvane", 3);
  EXPECT_NE(text.find("fm.exe (pid 77)"), std::string::npos);
  EXPECT_NE(text.find("ptrace_scope is 3"), std::string::npos);
  EXPECT_NE(text.find("restart"), std::string::npos);
  EXPECT_EQ(text.find("ptrace_scope=0"), std::string::npos);
}

TEST(OpenFailureText, AGameThatExitedIsNotRunning) {
  for (const int error : {ESRCH, ENOENT}) {
    const auto text = open_failure_text(99, error, "q", 1);
    // rfind from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(text.rfind("Football Manager 26 is not running", 0), 0u) << text;
    EXPECT_NE(text.find("pid 99"), std::string::npos);
  }
}

TEST(OpenGameProcess, NoSuchProcessIsNotRunning) {
  // Process ids above the kernel's pid_max (at most 2^22) are never handed out.
  const auto opened = open_game_process(0x7ffffff0u);
  ASSERT_FALSE(opened);
  EXPECT_NE(opened.error().find("is not running"), std::string::npos) << opened.error();
}

// Three pages of our own memory with the middle one made unreadable: the known mappings the
// process-backed source must report and respect.
class OwnMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    page_ = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    void* mapped = ::mmap(nullptr, 3 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    base_ = static_cast<unsigned char*>(mapped);
    // Neighbouring bytes differ, so a read shifted by one shows up. The fill comes before mprotect
    // because writing to a PROT_NONE page would crash the test.
    for (std::size_t i = 0; i < 3 * page_; ++i) base_[i] = static_cast<unsigned char>(i * 7 + 3);
    ASSERT_EQ(::mprotect(base_ + page_, page_, PROT_NONE), 0);
    auto opened = open_game_process(static_cast<std::uint32_t>(::getpid()));
    ASSERT_TRUE(opened) << opened.error();
    process_ = std::move(*opened);
  }
  void TearDown() override { ::munmap(base_, 3 * page_); }

  std::uint64_t address(std::size_t offset) const { return reinterpret_cast<std::uint64_t>(base_) + offset; }

  std::size_t page_ = 0;
  unsigned char* base_ = nullptr;
  std::unique_ptr<GameProcess> process_;
};

TEST_F(OwnMemory, RegionsListTheReadablePagesAndLeaveOutTheUnreadableOne) {
  const auto regions = process_->regions();
  ASSERT_FALSE(regions.empty());
  // Regions must come in ascending order without overlap; touching ones are allowed, as two
  // mappings may be adjacent.
  for (std::size_t i = 1; i < regions.size(); ++i) {
    EXPECT_GE(regions[i].base, regions[i - 1].base + regions[i - 1].size);
  }
  // Ranges are half open: the address at base + size belongs to whatever follows, which is why
  // page_ - 1 is covered and page_ is not.
  const auto covering = [&](std::uint64_t at) {
    for (const auto& region : regions) {
      if (region.base <= at && at < region.base + region.size) return true;
    }
    return false;
  };
  EXPECT_TRUE(covering(address(0)));
  EXPECT_TRUE(covering(address(page_ - 1)));
  EXPECT_FALSE(covering(address(page_)));
  EXPECT_FALSE(covering(address(2 * page_ - 1)));
  EXPECT_TRUE(covering(address(2 * page_)));
  // The two readable pages are separate mappings: one ends where the hole starts.
  bool ends_at_hole = false;
  // Only the end is compared: the kernel may have joined the first page to a like mapping below
  // it, so the region's base need not be address(0).
  for (const auto& region : regions) ends_at_hole |= region.base + region.size == address(page_);
  EXPECT_TRUE(ends_at_hole);
  EXPECT_TRUE(covering(reinterpret_cast<std::uint64_t>(&page_)));  // our own heap or stack
}

TEST_F(OwnMemory, ReadsAreAllOrNothing) {
  // Stops exactly at the hole, so the last readable byte must still be delivered.
  const auto first = process_->read(address(16), page_ - 16);
  ASSERT_TRUE(first);
  EXPECT_EQ(std::memcmp(first->data(), base_ + 16, page_ - 16), 0);
  const auto third = process_->read(address(2 * page_), page_);
  ASSERT_TRUE(third);
  EXPECT_EQ(std::memcmp(third->data(), base_ + 2 * page_, page_), 0);

  EXPECT_EQ(process_->read(address(page_ - 4), 8), std::nullopt);       // runs into the hole
  EXPECT_EQ(process_->read(address(0), 3 * page_), std::nullopt);       // spans it
  EXPECT_EQ(process_->read(address(page_ + 8), 4), std::nullopt);       // inside it
  // Start plus length overflows to 5 here, so a plain end comparison would take the range for a
  // valid one.
  EXPECT_EQ(process_->read(UINT64_MAX - 2, 8), std::nullopt);           // wraps around
  std::vector<std::uint8_t> buffer(page_ + 1);
  // Only the first of these bytes lies in the hole, and that is enough to fail the whole read.
  EXPECT_EQ(process_->read_into(address(2 * page_ - 1), buffer), std::nullopt);
  EXPECT_EQ(process_->read_into(address(2 * page_), std::span(buffer).first(page_)), page_);
  EXPECT_EQ(std::memcmp(buffer.data(), base_ + 2 * page_, page_), 0);
  EXPECT_EQ(read_u32(*process_, address(page_ - 2)), std::nullopt);
  // The pattern i * 7 + 3 gives 3, 10, 17, 24 for the first four bytes, that is 03 0a 11 18, read
  // with the lowest byte first.
  EXPECT_EQ(read_u32(*process_, address(0)), 0x1811'0a03u);
}

TEST_F(OwnMemory, LengthZeroIsEmptyEvenWhereNothingIsMapped) {
  // An empty result is a success and differs from nullopt, which stands for a failed read.
  EXPECT_EQ(process_->read(address(page_), 0), Bytes{});
  EXPECT_EQ(process_->read(0, 0), Bytes{});
}

TEST_F(OwnMemory, AClosedProcessReadsNothing) {
  process_->close();
  // Closing twice must do no harm.
  process_->close();
  EXPECT_EQ(process_->read(address(0), 4), std::nullopt);
  EXPECT_TRUE(process_->regions().empty());
  EXPECT_EQ(process_->read(address(0), 0), Bytes{});
}

}  // namespace
}  // namespace quorvane::reader
