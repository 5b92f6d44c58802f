#include "reader/image_dump.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <new>
#include <system_error>
#include <vector>

#include "reader/image_source.hpp"

namespace quorvane::reader {

namespace {

constexpr std::uint64_t kDataAlignment = 4096;

struct Entry {
  std::uint64_t base;
  std::uint64_t size;
  std::uint64_t file_offset;  // 0 for unreadable stretches
  bool readable;
};

void put_le(std::uint8_t* out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::vector<std::uint8_t> header_and_table(const std::vector<Entry>& entries) {
  std::vector<std::uint8_t> bytes(kImageHeaderSize + entries.size() * kImageRegionEntrySize);
  std::memcpy(bytes.data(), "QVMEMIMG", 8);
  put_le(bytes.data() + 8, 1, 4);
  put_le(bytes.data() + 12, entries.size(), 4);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    auto* at = bytes.data() + kImageHeaderSize + i * kImageRegionEntrySize;
    put_le(at, entries[i].base, 8);
    put_le(at + 8, entries[i].size, 8);
    put_le(at + 16, entries[i].file_offset, 8);
    put_le(at + 24, entries[i].readable ? 0 : kImageFlagUnreadable, 8);
  }
  return bytes;
}

// Appends a chunk's stretch to the table, joining it to the previous entry when both are of the
// same kind and follow each other in memory (readable data also follows in the file, since it is
// written in order).
void record(std::vector<Entry>& entries, std::uint64_t address, std::uint64_t size, std::uint64_t file_offset,
            bool readable) {
  if (!entries.empty()) {
    auto& last = entries.back();
    if (last.readable == readable && last.base + last.size == address) {
      last.size += size;
      return;
    }
  }
  entries.push_back({address, size, readable ? file_offset : 0, readable});
}

std::string failure(const std::filesystem::path& path, const std::string& what) {
  return "Cannot write the memory image " + path.string() + ": " + what;
}

// The file the image is written into until it is whole: beside the target, so the final rename
// stays on one file system, and named so nobody takes a cut-off one for an image.
std::filesystem::path partial_path(const std::filesystem::path& path, int attempt) {
  auto name = path.filename().string() + ".partial";
  if (attempt > 0) name += "-" + std::to_string(attempt);
  return path.parent_path() / name;
}

}  // namespace

std::optional<std::string> unusable_target(const std::filesystem::path& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (status.type() == std::filesystem::file_type::directory) return path.string() + " is a directory; give a file name";
  if (std::filesystem::exists(status) && status.type() != std::filesystem::file_type::regular) {
    return path.string() + " is not a regular file; give a file name";
  }
  return std::nullopt;
}

namespace {

}  // namespace

std::expected<DumpSummary, std::string> dump_image(MemorySource& source, const std::filesystem::path& path,
                                                    const std::function<void(const DumpProgress&)>& progress) {
  const auto regions = source.regions();
  DumpSummary summary;
  summary.regions = regions.size();
  DumpProgress done{0, regions.size(), 0, 0};
  // Every chunk may end up as an entry of its own; the table's room is reserved up front so the
  // data can be written straight after it.
  std::uint64_t capacity = 0;
  for (const auto& region : regions) {
    capacity += (region.size + kDumpChunk - 1) / kDumpChunk;
    done.total += region.size;
  }
  if (capacity > UINT32_MAX) return std::unexpected(failure(path, "the game has too many memory regions"));
  const std::uint64_t table_room = kImageHeaderSize + capacity * kImageRegionEntrySize;
  const std::uint64_t data_start = (table_room + kDataAlignment - 1) / kDataAlignment * kDataAlignment;

  std::vector<std::uint8_t> chunk;
  std::vector<Entry> entries;
  try {
    chunk.resize(kDumpChunk);
    entries.reserve(capacity);
  } catch (const std::bad_alloc&) {
    return std::unexpected(failure(path, "out of memory"));
  }

  // What is at path now is left alone until the new image is whole; then it is replaced in one step.
  // Nothing that this function did not create is ever removed.
  if (const auto unusable = unusable_target(path)) return std::unexpected("Cannot write the memory image: " + *unusable);
  std::filesystem::path partial;
  std::ofstream out;
  for (int attempt = 0; attempt < 100 && !out.is_open(); ++attempt) {
    partial = partial_path(path, attempt);
    errno = 0;
#ifdef _WIN32
    // The C runtime of MinGW may not know fopen's exclusive mode: look first.
    if (std::error_code ec; std::filesystem::exists(partial, ec)) continue;
    out.open(partial, std::ios::binary | std::ios::out | std::ios::trunc);
#else
    out.open(partial, std::ios::binary | std::ios::out | std::ios::noreplace);
#endif
    if (!out.is_open() && errno != EEXIST) break;
  }
  const auto give_up = [&](const std::string& what) {
    if (out.is_open()) {
      out.close();
      std::error_code ignored;
      std::filesystem::remove(partial, ignored);
    }
    return std::unexpected(failure(path, what));
  };
  if (!out.is_open()) return std::unexpected(failure(path, errno != 0 ? std::strerror(errno) : "cannot create a file beside it"));
  out.seekp(static_cast<std::streamoff>(data_start));

  std::uint64_t file_offset = data_start;
  for (const auto& region : regions) {
    for (std::uint64_t offset = 0; offset < region.size; offset += kDumpChunk) {
      const auto length = std::min(kDumpChunk, region.size - offset);
      const auto piece = std::span(chunk).first(static_cast<std::size_t>(length));
      const auto got = source.read_into(region.base + offset, piece);
      const bool readable = got && *got == length;
      record(entries, region.base + offset, length, file_offset, readable);
      if (readable) {
        if (!out.write(reinterpret_cast<const char*>(piece.data()), static_cast<std::streamsize>(length))) {
          return give_up(std::strerror(errno));
        }
        file_offset += length;
        summary.recorded_bytes += length;
      } else {
        summary.unreadable_bytes += length;
      }
      done.bytes += length;
      if (progress) progress(done);
    }
    ++done.region;
    if (progress) progress(done);
  }
  for (const auto& entry : entries) summary.unreadable_stretches += entry.readable ? 0 : 1;

  const auto table = header_and_table(entries);
  out.seekp(0);
  out.write(reinterpret_cast<const char*>(table.data()), static_cast<std::streamsize>(table.size()));
  out.flush();
  if (!out) return give_up(std::strerror(errno));
  out.close();
  if (!out) return give_up(std::strerror(errno));
  // Looked at again: something may have been put at path while the dump ran.
  if (const auto unusable = unusable_target(path)) return give_up(*unusable);
  std::error_code renamed;
  std::filesystem::rename(partial, path, renamed);
  if (renamed) {
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    return std::unexpected(failure(path, renamed.message()));
  }
  return summary;
}

}  // namespace quorvane::reader
