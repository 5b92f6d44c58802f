#pragma once
// Memory recorded earlier or synthesised, in the .qvmem format (version 1, little-endian):
//   0–7 magic "QVMEMIMG", 8–11 version (1), 12–15 region count N, 16–31 reserved (0),
//   32 + 32·i region i: base u64, size u64 (> 0), file_offset u64, flags u64,
//   then the region bytes at their file offsets.
// Regions ascend by base without overlapping. Flag bit 0 marks a region as unreadable: it is
// listed but stores no bytes (file offset 0) and every read touching it fails. Other bits are 0.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "reader/mapped_file.hpp"
#include "reader/memory_source.hpp"

namespace quorvane::reader {

inline constexpr std::uint64_t kImageHeaderSize = 32;
inline constexpr std::uint64_t kImageRegionEntrySize = 32;
inline constexpr std::uint64_t kImageFlagUnreadable = 1;

struct ImageRegion {
  std::uint64_t base = 0;
  std::uint64_t size = 0;
  std::uint64_t file_offset = 0;
  bool readable = true;
};

// Checks the header and region table of a whole image file; the failure text names the problem.
std::expected<std::vector<ImageRegion>, std::string> parse_image(std::span<const std::uint8_t> file);

class ImageSource final : public MemorySource {
 public:
  ImageSource(std::unique_ptr<MappedFile> file, std::vector<ImageRegion> regions);

  std::optional<Bytes> read(std::uint64_t address, std::uint64_t length) override;
  std::optional<std::size_t> read_into(std::uint64_t address, std::span<std::uint8_t> out) override;
  std::vector<MemoryRegion> regions() override;
  std::optional<std::span<const std::uint8_t>> view(std::uint64_t address, std::uint64_t length) override;

  // The copy behind both reads, callable without a virtual dispatch: true when every byte of
  // [address, address + out.size()) lies in readable regions (adjacent ones join) and was copied.
  bool copy_to(std::uint64_t address, std::span<std::uint8_t> out) const noexcept;

 private:
  // Calls piece(file offset, offset in the span, length) for each stretch of the span, in order;
  // false (possibly after some pieces) when a byte of the span is not readable.
  template <class Piece>
  bool walk(std::uint64_t address, std::uint64_t length, Piece&& piece) const;

  std::unique_ptr<MappedFile> file_;
  std::vector<ImageRegion> regions_;
};

// Maps the file and checks it; the failure text names the file and what is wrong with it.
std::expected<std::unique_ptr<ImageSource>, std::string> open_image(const std::filesystem::path& path);

}  // namespace quorvane::reader
