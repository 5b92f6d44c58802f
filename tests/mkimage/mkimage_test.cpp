// Runs quorvane-mkimage as a process and checks what it wrote with the reader: the array it
// reports is what the search finds, hinted or not, and one seed always gives the same file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "reader/image_source.hpp"
#include "reader/record.hpp"
#include "reader/scan.hpp"
#include "support/temp_dir.hpp"

namespace quorvane::reader {
namespace {

// Each test hands a command line to run_tool, which runs the generator through the shell and
// returns its exit status and text. The first test parses the array's size and first anchor out of
// that text, then opens the image and holds the searches, every record and the region table
// against them. The other tests need only statuses, messages and file bytes. Within a test all
// runs share one temporary directory, where each run overwrites the same stdout.txt.
const std::string kTool = std::string(QUORVANE_BINARY_DIR) + "/quorvane-mkimage";

struct Run {
  int status = -1;
  std::string out;
};

Run run_tool(const testing::TempDir& dir, const std::string& args) {
  const auto out_file = dir.path() / "stdout.txt";
  // The shell splits args, so one string can carry several options, but a path in it must hold no
  // spaces. Errors go to the same file as normal output, because the option test searches for
  // both.
  const std::string command = kTool + " " + args + " >" + out_file.string() + " 2>&1";
  Run run;
  const int raw = std::system(command.c_str());
  // std::system returns a wait status, not an exit code. A tool killed by a signal gives -1, which
  // matches neither the 0 nor the 2 that the tests expect.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream in(out_file);
  run.out.assign(std::istreambuf_iterator<char>(in), {});
  return run;
}

std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Reported {
  std::uint64_t elements = 0;
  std::uint64_t first_anchor = 0;
};

Reported parse_summary(const std::string& out) {
  std::smatch m;
  EXPECT_TRUE(std::regex_search(out, m, std::regex(R"((\d+) elements .* from anchor 0x([0-9a-f]+))"))) << out;
  // Without a match the zeros returned here make the caller's element count check fail too.
  if (m.empty()) return {};
  return {std::stoull(m[1]), std::stoull(m[2], nullptr, 16)};
}

constexpr ScanHint kHint{1, 12350, 29179241};

TEST(Mkimage, TheReportedArrayIsWhatTheSearchFinds) {
  testing::TempDir dir;
  for (const bool hint : {true, false}) {
    const auto image = dir.path() / (hint ? "hinted.qvmem" : "plain.qvmem");
    const auto run = run_tool(dir, "--players 1500 --staff 40 --duplicates 3 --year 2031 --seed 11 -o " + image.string() +
                                       (hint ? "" : " --no-hint"));
    ASSERT_EQ(run.status, 0) << run.out;
    const auto reported = parse_summary(run.out);
    // Staff and duplicates are elements of the same array: 1500 + 40 + 3 = 1543.
    EXPECT_EQ(reported.elements, 1543u);

    auto source = open_image(image);
    ASSERT_TRUE(source.has_value()) << source.error();
    auto& memory = **source;
    // The second field is the anchor of the last element, not the end of the array: with 1543
    // elements it lies 1542 * 968 = 1492656 bytes after the first.
    const RecordRun expected{reported.first_anchor, reported.first_anchor + (reported.elements - 1) * 968,
                             reported.elements};
    EXPECT_EQ(find_record_run(memory, kHint), expected) << (hint ? "hinted" : "full search");
    EXPECT_EQ(full_scan(memory), expected) << "the decoys must lose to the array";
    const auto hinted = hint_scan(memory, kHint);
    // Without the hinted player hint_scan must find nothing, yet find_record_run above must still
    // return the same run.
    EXPECT_EQ(hinted.has_value(), hint);
    EXPECT_EQ(read_u32(memory, reported.first_anchor - 452), 2031u);

    // The hinted player, when present, is a player with a readable name.
    std::optional<PlayerRecord> hinted_record;
    std::size_t named = 0;
    std::size_t positionless = 0;
    for (std::uint64_t k = 0; k < reported.elements; ++k) {
      // The window starts 320 bytes before the anchor and ends 144 after it, so decode_record is
      // told that the anchor is at offset 320.
      const auto window = memory.read(reported.first_anchor + k * 968 - 320, 464);
      ASSERT_TRUE(window.has_value());
      const auto record = decode_record(*window, 320);
      ASSERT_TRUE(record.has_value());
      if (record->uid == kHint.uid) hinted_record = record;
      if (read_player_name(memory, record->name_pointer)) ++named;
      if (record->positions == decltype(record->positions){}) ++positionless;
    }
    EXPECT_EQ(hinted_record.has_value(), hint);
    if (hinted_record) {
      EXPECT_EQ(hinted_record->index, 12350u);
    }
    // Only the 40 staff may lack positions; players and duplicates must all have some.
    EXPECT_EQ(positionless, 40u);
    // In integers 1543 * 98 / 100 is 1512, so between 1 and 30 names may fail to read.
    EXPECT_GT(named, reported.elements * 98 / 100);
    EXPECT_LT(named, reported.elements);  // a few names are missing or unreadable on purpose

    // Several regions in the table, some of which cannot be read (the source lists only the others).
    const auto bytes = file_bytes(image);
    const auto table = parse_image({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    ASSERT_TRUE(table) << table.error();
    EXPECT_GE(table->size(), 5u);
    const auto unreadable = std::count_if(table->begin(), table->end(), [](const auto& r) { return !r.readable; });
    EXPECT_GE(unreadable, 2);
    EXPECT_EQ(memory.regions().size(), table->size() - static_cast<std::size_t>(unreadable));
  }
}

TEST(Mkimage, OneSeedOneImage) {
  testing::TempDir dir;
  const auto a = dir.path() / "a.qvmem";
  const auto b = dir.path() / "b.qvmem";
  const auto c = dir.path() / "c.qvmem";
  ASSERT_EQ(run_tool(dir, "--players 300 --size-mib 24 --seed 5 -o " + a.string()).status, 0);
  ASSERT_EQ(run_tool(dir, "--players 300 --size-mib 24 --seed 5 -o " + b.string()).status, 0);
  ASSERT_EQ(run_tool(dir, "--players 300 --size-mib 24 --seed 6 -o " + c.string()).status, 0);
  const auto a_bytes = file_bytes(a);
  // file_bytes returns an empty string for a file it can't open, so without this size check two
  // missing images would compare equal.
  EXPECT_GT(a_bytes.size(), 23u << 20);
  EXPECT_EQ(a_bytes, file_bytes(b));
  EXPECT_NE(a_bytes, file_bytes(c));
}

TEST(Mkimage, UsageAndBadOptions) {
  testing::TempDir dir;
  const auto help = run_tool(dir, "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--players N"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("--no-hint"), std::string::npos) << help.out;
  const std::string out = " -o " + (dir.path() / "x.qvmem").string();
  // In order: no output path, too many players, the same total of 70001 reached through staff, a
  // seed that is no number, an unknown option, and options lacking their values.
  for (const std::string& bad : {std::string("--players 10"), "--players 70001" + out, "--players 70000 --staff 1" + out,
                                 "--seed x" + out, "--frobnicate 1" + out, "--players" + out + " --seed"}) {
    const auto run = run_tool(dir, bad);
    EXPECT_EQ(run.status, 2) << bad << ": " << run.out;
    // The prefix shows that the tool itself refused the options, since a shell error can also exit
    // with 2.
    EXPECT_NE(run.out.find("quorvane-mkimage:"), std::string::npos) << bad << ": " << run.out;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "x.qvmem"));
}

}  // namespace
}  // namespace quorvane::reader
