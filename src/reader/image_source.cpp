/*
 * Answers memory reads from a recorded image file instead of a live process. open_image maps the
 * file, parse_image checks the whole region table once, and both results move into an ImageSource.
 * Each read, copy or view then goes through walk, which turns an address span into pieces of the
 * file and relies on the order, bounds and lack of overflow that parse_image established. Small
 * reads copy from the mapping, while large buffers are filled through read_at.
 */
#include "reader/image_source.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "reader/le.hpp"

namespace quorvane::reader {
namespace {

constexpr std::string_view kMagic = "QVMEMIMG";
constexpr std::uint32_t kVersion = 1;

// Takes the lowest four bits each round and puts their digit in front, so 0x1f yields "f", then
// "1f". The loop body runs before the test, so 0 gives "0x0" rather than a bare prefix.
std::string hex(std::uint64_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string digits;
  do {
    digits.insert(digits.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  return "0x" + digits;
}

std::string region_name(std::size_t i) { return "region " + std::to_string(i); }

}  // namespace

// Stops at the first problem, so a returned table has passed every check for every region. walk
// does its arithmetic without repeating them; loosening one here means adding it there.
std::expected<std::vector<ImageRegion>, std::string> parse_image(std::span<const std::uint8_t> file) {
  // Has to come first: neither the magic comparison nor load_le checks bounds.
  if (file.size() < kImageHeaderSize) {
    return std::unexpected("the file is too short for a memory image header (" + std::to_string(file.size()) +
                           " of 32 bytes)");
  }
  if (!std::equal(kMagic.begin(), kMagic.end(), file.begin())) {
    return std::unexpected(std::string("bad magic: the file does not start with QVMEMIMG"));
  }
  const auto version = load_le<std::uint32_t>(file, 8);
  if (version != kVersion) {
    return std::unexpected("unsupported version " + std::to_string(version) + " (only version 1 is known)");
  }
  // Widened to 64 bits before the multiplication: the largest 32-bit count gives a table end of
  // 2^37, where 32-bit arithmetic would wrap and pass the check below.
  const std::uint64_t count = load_le<std::uint32_t>(file, 12);
  const std::uint64_t table_end = kImageHeaderSize + count * kImageRegionEntrySize;
  // Also limits the reserve below, since a count the file has no room for never reaches it.
  if (table_end > file.size()) {
    return std::unexpected("the region table of " + std::to_string(count) + " regions runs past the end of the file");
  }

  std::vector<ImageRegion> regions;
  regions.reserve(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = static_cast<std::size_t>(kImageHeaderSize + i * kImageRegionEntrySize);
    ImageRegion region;
    region.base = load_le<std::uint64_t>(file, at);
    region.size = load_le<std::uint64_t>(file, at + 8);
    region.file_offset = load_le<std::uint64_t>(file, at + 16);
    const auto flags = load_le<std::uint64_t>(file, at + 24);
    region.readable = (flags & kImageFlagUnreadable) == 0;

    if ((flags & ~kImageFlagUnreadable) != 0) {
      return std::unexpected(region_name(i) + " has unknown flags " + hex(flags));
    }
    if (region.size == 0) return std::unexpected(region_name(i) + " has size 0");
    // A sum that wraps is smaller than the base. A region ending exactly at 2^64 wraps to 0 and is
    // refused too, so base + size can be computed freely from here on.
    if (region.base + region.size < region.base) {
      return std::unexpected(region_name(i) + " runs past the end of the address space");
    }
    if (!regions.empty()) {
      const auto& previous = regions.back();
      if (region.base < previous.base) {
        return std::unexpected("regions are not sorted by base: " + region_name(i) + " at " + hex(region.base) +
                               " comes after " + hex(previous.base));
      }
      // Touching is allowed: after a region at 0x1000 of size 0x1000, base 0x2000 passes and
      // 0x1fff fails. Two equal bases pass the order test above and are caught here, because sizes
      // are not 0.
      if (region.base < previous.base + previous.size) {
        return std::unexpected(region_name(i) + " at " + hex(region.base) + " overlaps " + region_name(i - 1));
      }
    }
    // For readable regions the size is compared with what is left after the offset, since offset +
    // size could wrap. In a file of 0x100 bytes, offset 0xf0 with size 0x10 fits and 0x11 does
    // not.
    if (!region.readable) {
      if (region.file_offset != 0) {
        return std::unexpected("unreadable " + region_name(i) + " has file offset " + hex(region.file_offset) +
                               " (it stores no bytes, so the offset must be 0)");
      }
    } else if (region.file_offset > file.size() || region.size > file.size() - region.file_offset) {
      return std::unexpected(region_name(i) + " has data past the end of the file (bytes " + hex(region.file_offset) +
                             "+" + hex(region.size) + ", file size " + hex(file.size()) + ")");
    }
    regions.push_back(region);
  }
  return regions;
}

// Checks nothing itself: the regions must come from parse_image over this same file.
ImageSource::ImageSource(std::unique_ptr<MappedFile> file, std::vector<ImageRegion> regions)
    : file_(std::move(file)), regions_(std::move(regions)) {}

// With regions at 0x1000 (size 0x1000) and 0x2000 (size 0x800), a span of 0x200 bytes at 0x1f00
// starts in the first with into = 0xf00 and gives a piece of 0x100 bytes, then continues at 0x2000
// with another 0x100 at span offset 0x100. Length 0 succeeds at any address without calling piece.
template <class Piece>
bool ImageSource::walk(std::uint64_t address, std::uint64_t length, Piece&& piece) const {
  if (length == 0) return true;
  if (address + length < address) return false;
  // The last region starting at or below the address.
  auto region = std::upper_bound(regions_.begin(), regions_.end(), address,
                                 [](std::uint64_t a, const ImageRegion& r) { return a < r.base; });
  // The address lies below the first region, or there are no regions; stepping back would leave
  // the vector.
  if (region == regions_.begin()) return false;
  --region;
  std::uint64_t cursor = address;
  std::uint64_t remaining = length;
  while (remaining != 0) {
    // Past the first region only an adjacent one carries the span on: its base must be the cursor.
    if (region == regions_.end() || region->base > cursor || !region->readable) return false;
    const std::uint64_t into = cursor - region->base;
    // Catches an address in the gap behind the region found. Without it the subtraction below
    // would wrap to a huge length.
    if (into >= region->size) return false;
    const std::uint64_t n = std::min(remaining, region->size - into);
    piece(region->file_offset + into, length - remaining, n);
    cursor += n;
    remaining -= n;
    ++region;
  }
  return true;
}

// On false, the start of out may already hold bytes from earlier pieces, so callers must discard
// the buffer.
bool ImageSource::copy_to(std::uint64_t address, std::span<std::uint8_t> out) const noexcept {
  const auto bytes = file_->bytes();
  return walk(address, out.size(), [&](std::uint64_t from, std::uint64_t to, std::uint64_t n) {
    std::memcpy(out.data() + to, bytes.data() + from, static_cast<std::size_t>(n));
  });
}

std::optional<Bytes> ImageSource::read(std::uint64_t address, std::uint64_t length) {
  // Check first: a wild length must not become a wild allocation.
  if (!walk(address, length, [](std::uint64_t, std::uint64_t, std::uint64_t) {})) return std::nullopt;
  Bytes bytes(static_cast<std::size_t>(length));
  if (!copy_to(address, bytes)) return std::nullopt;
  return bytes;
}

std::optional<std::size_t> ImageSource::read_into(std::uint64_t address, std::span<std::uint8_t> out) {
  // Words, windows and names are copied from the mapping; a search chunk is read from the file, so
  // a search of gigabytes neither faults in nor keeps resident the pages it looks at only once.
  constexpr std::size_t kReadFromFile = 64 * 1024;
  if (out.size() < kReadFromFile) {
    if (!copy_to(address, out)) return std::nullopt;
    return out.size();
  }
  // Walks once without copying, so a span with an unreadable byte is refused before any file read
  // is made.
  if (!walk(address, out.size(), [](std::uint64_t, std::uint64_t, std::uint64_t) {})) return std::nullopt;
  bool read = true;
  walk(address, out.size(), [&](std::uint64_t from, std::uint64_t to, std::uint64_t n) {
    // A piece cannot stop the walk, so after one failed read the flag makes the remaining pieces
    // skip theirs.
    read = read && file_->read_at(from, out.subspan(static_cast<std::size_t>(to), static_cast<std::size_t>(n)));
  });
  if (!read) return std::nullopt;
  return out.size();
}

// Pieces at file offsets 0x100 (length 0x1000) and 0x1100 form one span; had the second been at
// 0x1200, the caller would get nothing and have to read instead.
std::optional<std::span<const std::uint8_t>> ImageSource::view(std::uint64_t address, std::uint64_t length) {
  // Adjacent regions are lent together only when their bytes also follow each other in the file.
  std::optional<std::uint64_t> start;
  std::uint64_t next = 0;
  bool contiguous = true;
  const bool readable = walk(address, length, [&](std::uint64_t from, std::uint64_t, std::uint64_t n) {
    if (!start) {
      start = from;
    } else if (from != next) {
      contiguous = false;
    }
    next = from + n;
  });
  if (!readable || !contiguous) return std::nullopt;
  // Only length 0 gets here without a piece, and it counts as a successful empty view.
  if (!start) return std::span<const std::uint8_t>{};
  return file_->bytes().subspan(static_cast<std::size_t>(*start), static_cast<std::size_t>(length));
}

std::vector<MemoryRegion> ImageSource::regions() {
  std::vector<MemoryRegion> list;
  list.reserve(regions_.size());
  // Unreadable regions hold no bytes: listing them would only send the search over memory that
  // cannot be read, however large the file claims it is.
  for (const auto& region : regions_) {
    if (region.readable) list.push_back({region.base, region.size});
  }
  return list;
}

std::expected<std::unique_ptr<ImageSource>, std::string> open_image(const std::filesystem::path& path) {
  const auto fail = [&](const std::string& problem) {
    return std::unexpected("memory image " + path.string() + ": " + problem);
  };
  auto file = map_file(path);
  if (!file) return fail(file.error());
  // The table is parsed into values of its own, so moving the file's owner afterwards leaves
  // nothing dangling.
  auto regions = parse_image((*file)->bytes());
  if (!regions) return fail(regions.error());
  return std::make_unique<ImageSource>(std::move(*file), std::move(*regions));
}

}  // namespace quorvane::reader
