/*
 * Turns the text of a Linux process's maps file into the regions worth reading. parse_proc_maps
 * splits it into lines and keeps the entries parse_line accepts; readable_regions then filters,
 * sorts and clips them into the ascending, non-overlapping list that MemorySource::regions()
 * promises.
 */
#include "reader/proc_maps.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace quorvane::reader {

namespace {

// Reads the token up to the next blank and moves past it and the blanks that follow.
std::string_view next_field(std::string_view& line) {
  // Without a blank, end is npos and the whole rest becomes the field. An exhausted line gives an
  // empty field, which the callers' checks reject.
  const auto end = line.find_first_of(" \t");
  const auto field = line.substr(0, end);
  line.remove_prefix(field.size());
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  return field;
}

std::optional<std::uint64_t> parse_number(std::string_view text, unsigned base) {
  // 20 digits are enough for the largest 64-bit value in decimal.
  if (text.empty() || text.size() > 20) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    // Tested before multiplying, because a wrapped result could no longer be told from a valid
    // one.
    if (value > (UINT64_MAX - digit) / base) return std::nullopt;
    value = value * base + digit;
  }
  return value;
}

bool is_device(std::string_view text) {
  const auto colon = text.find(':');
  return colon != std::string_view::npos && parse_number(text.substr(0, colon), 16) &&
         parse_number(text.substr(colon + 1), 16);
}

// A line such as "1000-3000 r-xp 0 08:01 42 /a b" is consumed field by field, so the order of the
// next_field calls is the order of the columns.
std::optional<MapsEntry> parse_line(std::string_view line) {
  MapsEntry entry;
  const auto range = next_field(line);
  const auto dash = range.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto start = parse_number(range.substr(0, dash), 16);
  const auto end = parse_number(range.substr(dash + 1), 16);
  if (!start || !end || *start >= *end) return std::nullopt;
  entry.start = *start;
  entry.end = *end;

  const auto perms = next_field(line);
  if (perms.size() != 4 || (perms[0] != 'r' && perms[0] != '-') || (perms[1] != 'w' && perms[1] != '-') ||
      (perms[2] != 'x' && perms[2] != '-') || (perms[3] != 'p' && perms[3] != 's')) {
    return std::nullopt;
  }
  entry.readable = perms[0] == 'r';
  entry.writable = perms[1] == 'w';
  entry.executable = perms[2] == 'x';
  entry.shared = perms[3] == 's';

  const auto offset = parse_number(next_field(line), 16);
  const auto device = next_field(line);
  const auto inode = parse_number(next_field(line), 10);
  if (!offset || !is_device(device) || !inode) return std::nullopt;
  entry.offset = *offset;
  entry.inode = *inode;
  // What remains is the path, blanks included; it is empty for a mapping without a name.
  entry.path = std::string(line);
  return entry;
}

constexpr std::array<std::string_view, 3> kKernelPages{"[vvar]", "[vvar_vclock]", "[vsyscall]"};

}  // namespace

// A line that does not parse is dropped and the others still count. The last one may lack its
// newline.
std::vector<MapsEntry> parse_proc_maps(std::string_view text) {
  std::vector<MapsEntry> entries;
  while (!text.empty()) {
    const auto end = text.find('\n');
    if (auto entry = parse_line(text.substr(0, end))) entries.push_back(std::move(*entry));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return entries;
}

std::vector<MemoryRegion> readable_regions(std::span<const MapsEntry> entries) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;  // [start, end)
  for (const auto& entry : entries) {
    // The path must match in full, so a file whose name merely contains one of these is kept.
    if (!entry.readable || std::ranges::find(kKernelPages, entry.path) != kKernelPages.end()) continue;
    spans.emplace_back(entry.start, entry.end);
  }
  // The kernel lists mappings in order; sorting keeps the promise even for a garbled file.
  std::ranges::sort(spans);
  std::vector<MemoryRegion> regions;
  std::uint64_t covered_to = kUserSpaceLow;  // nothing below this may be listed again
  for (const auto& [span_start, span_end] : spans) {
    // Cuts off what an earlier span covered: within the user range, 0x20000-0x40000 after
    // 0x10000-0x30000 leaves 0x30000-0x40000, and a span wholly inside the earlier one is skipped.
    const auto start = std::max(span_start, covered_to);
    // kUserSpaceHigh is itself still included, while end is exclusive, hence the + 1.
    const auto end = std::min(span_end, kUserSpaceHigh + 1);
    if (start >= end) continue;
    regions.push_back({start, end - start});
    covered_to = end;
  }
  return regions;
}

}  // namespace quorvane::reader
