#pragma once
// Writes .qvmem memory images straight from the documented file layout (header, region table,
// region bytes), for fixtures and for the synthetic image tool. Independent of the image reader.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace quorvane::fixtures {

inline constexpr std::uint64_t kImageHeaderBytes = 32;
inline constexpr std::uint64_t kImageEntryBytes = 32;
inline constexpr std::uint64_t kImageDataAlignment = 4096;

// One region as the table lists it. Unreadable regions store no bytes.
struct RegionEntry {
  std::uint64_t base = 0;
  std::uint64_t size = 0;
  bool unreadable = false;
};

// Where the region table puts each region's bytes: after the table, each readable region's bytes
// starting on a 4096-byte boundary of the file; 0 for unreadable regions.
struct ImagePlan {
  std::vector<std::uint64_t> file_offsets;
  std::uint64_t file_size = 0;
};
ImagePlan plan_image(std::span<const RegionEntry> regions);

// Header and region table into out[0 … 32 + 32·N).
void write_image_table(std::span<std::uint8_t> out, std::span<const RegionEntry> regions, const ImagePlan& plan);

// A region with its content, for images built in memory.
struct RegionContent {
  std::uint64_t base = 0;
  std::vector<std::uint8_t> bytes;     // a readable region's bytes
  std::uint64_t unreadable_size = 0;   // when > 0: an unreadable region of this size (bytes unused)

  static RegionContent readable(std::uint64_t base, std::vector<std::uint8_t> bytes);
  static RegionContent unreadable(std::uint64_t base, std::uint64_t size);
};

// The whole image file as bytes.
std::vector<std::uint8_t> image_bytes(std::span<const RegionContent> regions);

void write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// A file in the temporary directory, removed again when this goes out of scope.
class TempFile {
 public:
  explicit TempFile(std::span<const std::uint8_t> bytes, const std::string& suffix = ".qvmem");
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace quorvane::fixtures
