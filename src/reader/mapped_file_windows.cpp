/*
 * Maps a regular file read-only through a file mapping object. map_file closes both handles before
 * it returns, so the resulting object owns just the view. read_at is not overridden here, so the
 * base class version serves large reads by copying from that view.
 */
#include <windows.h>

#include <string>

#include "reader/mapped_file.hpp"

namespace quorvane::reader {
namespace {

class WindowsMappedFile final : public MappedFile {
 public:
  // An empty file is represented by a null view with size 0, which the destructor skips.
  WindowsMappedFile(const void* view, std::size_t size) : view_(view), size_(size) {}
  ~WindowsMappedFile() override {
    if (view_ != nullptr) ::UnmapViewOfFile(view_);
  }
  // A copy would unmap the same view twice.
  WindowsMappedFile(const WindowsMappedFile&) = delete;
  WindowsMappedFile& operator=(const WindowsMappedFile&) = delete;

  std::span<const std::uint8_t> bytes() const noexcept override {
    return {static_cast<const std::uint8_t*>(view_), size_};
  }

 private:
  const void* view_;
  std::size_t size_;
};

// Reads the thread's last error, so it must run before any other system call that could replace
// it.
std::string os_error(const char* what) { return std::string(what) + ": error " + std::to_string(::GetLastError()); }

}  // namespace

std::expected<std::unique_ptr<MappedFile>, std::string> map_file(const std::filesystem::path& path) {
  // Windows refuses to open a folder as a file with "access denied"; say what is really wrong.
  if (std::error_code ec; std::filesystem::exists(path, ec)) {
    // A path that does not exist skips this check, and its error then comes from CreateFileW
    // below.
    if (auto why = not_a_regular_file(path)) return std::unexpected(std::move(*why));
  }
  // Sharing only for reading keeps others from opening the file for writing while this handle is
  // open, so the size read next still fits when the view is made.
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::unexpected(os_error("cannot open"));
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file, &size)) {
    auto error = os_error("cannot read the size");
    ::CloseHandle(file);
    return std::unexpected(std::move(error));
  }
  // CreateFileMappingW fails on a file of length 0, so this case returns before it.
  if (size.QuadPart == 0) {
    ::CloseHandle(file);
    return std::make_unique<WindowsMappedFile>(nullptr, 0);
  }
  const HANDLE mapping = ::CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr) {
    auto error = os_error("cannot map");
    ::CloseHandle(file);
    return std::unexpected(std::move(error));
  }
  // Offset 0 and length 0 map everything from the start to the end of the mapping.
  const void* view = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  // Taken before the handles are closed, since CloseHandle may change the last error.
  auto error = view == nullptr ? os_error("cannot map") : std::string();
  // The view keeps the mapping alive on its own.
  ::CloseHandle(mapping);
  ::CloseHandle(file);
  if (view == nullptr) return std::unexpected(std::move(error));
  return std::make_unique<WindowsMappedFile>(view, static_cast<std::size_t>(size.QuadPart));
}

}  // namespace quorvane::reader
