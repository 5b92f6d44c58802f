#pragma once
// A whole file mapped read-only into memory. Platform code lives in mapped_file_<platform>.cpp.
#include <cstdint>
#include <cstring>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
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

// Why path is not a file an image can be read from (a directory, a FIFO, a device), in the user's
// words; nothing for a regular file.
inline std::optional<std::string> not_a_regular_file(const std::filesystem::path& path) {
  using std::filesystem::file_type;
  std::error_code ec;
  switch (std::filesystem::status(path, ec).type()) {
    case file_type::regular: return std::nullopt;
    case file_type::not_found: return std::string("no such file");
    case file_type::directory: return std::string("it is a directory, not a regular file");
    case file_type::fifo: return std::string("it is a FIFO (named pipe), not a regular file");
    case file_type::block:
    case file_type::character: return std::string("it is a device, not a regular file");
    case file_type::socket: return std::string("it is a socket, not a regular file");
    default: return ec ? ec.message() : std::string("it is not a regular file");
  }
}

// Opens only regular files: a FIFO, a device or a directory is refused at once, never waited on.
// The failure text says what went wrong in the words of the operating system.
std::expected<std::unique_ptr<MappedFile>, std::string> map_file(const std::filesystem::path& path);

}  // namespace quorvane::reader
