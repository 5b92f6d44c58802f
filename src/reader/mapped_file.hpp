#pragma once
// A whole file mapped read-only into memory. Platform code lives in mapped_file_<platform>.cpp.
#include <cstdint>
#include <cstring>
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
  // Copies out.size() bytes from offset, which the caller has checked lie inside the file; false
  // when the system cannot read them. Large reads go through here rather than through bytes(): a
  // read of the file into a buffer the caller reuses moves the bytes once, where first touching
  // a mapping faults every page in and leaves it resident.
  virtual bool read_at(std::uint64_t offset, std::span<std::uint8_t> out) const noexcept;
};

inline bool MappedFile::read_at(std::uint64_t offset, std::span<std::uint8_t> out) const noexcept {
  if (!out.empty()) std::memcpy(out.data(), bytes().data() + offset, out.size());
  return true;
}

// The failure text says what went wrong in the words of the operating system.
std::expected<std::unique_ptr<MappedFile>, std::string> map_file(const std::filesystem::path& path);

}  // namespace quorvane::reader
