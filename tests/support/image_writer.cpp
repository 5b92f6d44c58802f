/*
 * An image is built in two steps: plan_image fixes where each region's bytes go, and
 * write_image_table writes the header and one entry per region from that plan. image_bytes runs
 * both and then copies the contents to the planned offsets. Plan and table are matched by index,
 * so both must be given the same regions in the same order. TempFile puts such bytes on disk for
 * as long as it lives.
 */
#include "support/image_writer.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <stdexcept>

#include "support/element_builder.hpp"

namespace quorvane::fixtures {

// end tracks the first file byte not yet taken, starting behind the table. Unreadable regions
// don't move it, but they still get an offset of 0 so that the indexes stay aligned with regions.
ImagePlan plan_image(std::span<const RegionEntry> regions) {
  ImagePlan plan;
  std::uint64_t end = kImageHeaderBytes + kImageEntryBytes * regions.size();
  for (const auto& region : regions) {
    if (region.unreadable) {
      plan.file_offsets.push_back(0);
      continue;
    }
    // Rounds up to the next multiple of 4096. With two regions the table ends at 96, so the first
    // starts at 4096; if it holds 5000 bytes it ends at 9096 and the second starts at 12288.
    const std::uint64_t offset = (end + kImageDataAlignment - 1) / kImageDataAlignment * kImageDataAlignment;
    plan.file_offsets.push_back(offset);
    end = offset + region.size;
  }
  plan.file_size = end;
  return plan;
}

// out must hold at least the header and all entries, and plan must come from these same regions.
// The file contents are left to the caller, who can then write them separately.
void write_image_table(std::span<std::uint8_t> out, std::span<const RegionEntry> regions, const ImagePlan& plan) {
  static constexpr char kMagic[8] = {'Q', 'V', 'M', 'E', 'M', 'I', 'M', 'G'};
  std::copy(std::begin(kMagic), std::end(kMagic), out.begin());
  put_u32(out, 8, 1);
  put_u32(out, 12, static_cast<std::uint32_t>(regions.size()));
  // Cleared explicitly, since out may be a buffer that doesn't arrive zeroed.
  std::fill(out.begin() + 16, out.begin() + 32, std::uint8_t{0});
  for (std::size_t i = 0; i < regions.size(); ++i) {
    const std::size_t at = kImageHeaderBytes + kImageEntryBytes * i;
    put_u64(out, at, regions[i].base);
    put_u64(out, at + 8, regions[i].size);
    put_u64(out, at + 16, plan.file_offsets[i]);
    put_u64(out, at + 24, regions[i].unreadable ? 1 : 0);
  }
}

RegionContent RegionContent::readable(std::uint64_t base, std::vector<std::uint8_t> bytes) {
  return {base, std::move(bytes), 0};
}

RegionContent RegionContent::unreadable(std::uint64_t base, std::uint64_t size) { return {base, {}, size}; }

std::vector<std::uint8_t> image_bytes(std::span<const RegionContent> regions) {
  std::vector<RegionEntry> entries;
  for (const auto& region : regions) {
    const bool unreadable = region.unreadable_size > 0;
    entries.push_back({region.base, unreadable ? region.unreadable_size : region.bytes.size(), unreadable});
  }
  const auto plan = plan_image(entries);
  // The zero fill also supplies the padding between the table and the aligned regions.
  std::vector<std::uint8_t> file(plan.file_size, 0);
  write_image_table(file, entries, plan);
  for (std::size_t i = 0; i < regions.size(); ++i) {
    if (entries[i].unreadable) continue;
    std::copy(regions[i].bytes.begin(), regions[i].bytes.end(),
              file.begin() + static_cast<std::ptrdiff_t>(plan.file_offsets[i]));
  }
  return file;
}

void write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

TempFile::TempFile(std::span<const std::uint8_t> bytes, const std::string& suffix) {
  static std::atomic<unsigned> counter{0};
  // The process id keeps test programs running at the same time apart, and the atomic counter does
  // the same for files and threads within one program.
  path_ = std::filesystem::temp_directory_path() /
          ("quorvane-fixture-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + suffix);
  write_file(path_, bytes);
}

TempFile::~TempFile() {
  // With an error code, remove reports a failure without throwing, which a destructor must not do.
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}

}  // namespace quorvane::fixtures
