/*
 * Maps a regular file read-only and keeps its descriptor open beside the mapping. map_file opens,
 * checks and maps, closing the descriptor itself on each failure after the open; on success the
 * returned object owns both. Its bytes() lends the mapping, while read_at goes through the
 * descriptor.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "reader/mapped_file.hpp"

namespace quorvane::reader {
namespace {

// The address is null for an empty file, which makes bytes() an empty span and leaves the
// destructor nothing to unmap.
class PosixMappedFile final : public MappedFile {
 public:
  PosixMappedFile(void* address, std::size_t size, int fd) : address_(address), size_(size), fd_(fd) {}
  ~PosixMappedFile() override {
    if (address_ != nullptr) ::munmap(address_, size_);
    ::close(fd_);
  }
  // A copy would unmap the same address and close the same descriptor a second time.
  PosixMappedFile(const PosixMappedFile&) = delete;
  PosixMappedFile& operator=(const PosixMappedFile&) = delete;

  std::span<const std::uint8_t> bytes() const noexcept override {
    return {static_cast<const std::uint8_t*>(address_), size_};
  }

  // pread may deliver fewer bytes than asked, so the loop advances until out is full. It takes an
  // explicit offset and leaves the shared file position alone, so concurrent calls do not disturb
  // each other.
  bool read_at(std::uint64_t offset, std::span<std::uint8_t> out) const noexcept override {
    while (!out.empty()) {
      const auto n = ::pread(fd_, out.data(), out.size(), static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      // 0 means the end of the file came before out was full, for instance because the file has
      // shrunk since it was mapped.
      if (n <= 0) return false;
      out = out.subspan(static_cast<std::size_t>(n));
      offset += static_cast<std::uint64_t>(n);
    }
    return true;
  }

 private:
  void* address_;
  std::size_t size_;
  int fd_;  // kept open for read_at
};

std::string os_error(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

std::expected<std::unique_ptr<MappedFile>, std::string> map_file(const std::filesystem::path& path) {
  // Not blocking: opening a FIFO for reading would otherwise wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::unexpected(os_error("cannot open"));
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    // The text is built before close, which may overwrite errno.
    auto error = os_error("cannot stat");
    ::close(fd);
    return std::unexpected(std::move(error));
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    // This looks the path up again, and it may name something else by now, hence the fallback
    // text.
    return std::unexpected(not_a_regular_file(path).value_or("it is not a regular file"));
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  void* address = nullptr;
  // mmap rejects length 0, so an empty file keeps the null address.
  if (size != 0) {
    address = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (address == MAP_FAILED) {
      auto error = os_error("cannot map");
      ::close(fd);
      return std::unexpected(std::move(error));
    }
    // The search reads the image front to back in large chunks.
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  }
  return std::make_unique<PosixMappedFile>(address, size, fd);
}

}  // namespace quorvane::reader
