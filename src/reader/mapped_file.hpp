#pragma once
// A whole file mapped read-only into memory. Platform code lives in mapped_file_<platform>.cpp.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace quorvane::reader {

class MappedFile {
 public:
  virtual ~MappedFile() = default;
  // The file's bytes; empty for an empty file. Valid as long as this object lives.
  virtual std::span<const std::uint8_t> bytes() const noexcept = 0;
};

// The failure text says what went wrong in the words of the operating system.
std::expected<std::unique_ptr<MappedFile>, std::string> map_file(const std::filesystem::path& path);

}  // namespace quorvane::reader
