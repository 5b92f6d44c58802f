/*
 * Regions are kept sorted by base, and addresses are resolved through find(). read() goes through
 * read_into(), which logs the request and copies across neighbouring regions, while view() lends a
 * span from a single region and logs nothing. FailingSource asks its predicate first and passes on
 * only the reads it lets through.
 */
#include "support/memory_fixture.hpp"

#include <algorithm>
#include <cstring>

namespace quorvane::testing {
namespace {

template <typename Regions>
void sort_by_base(Regions& regions) {
  std::sort(regions.begin(), regions.end(), [](const auto& a, const auto& b) { return a->base < b->base; });
}

}  // namespace

std::vector<std::uint8_t>& FakeMemory::add_region(std::uint64_t base, std::uint64_t size) {
  auto& region = regions_.emplace_back(new Region{base, size, true, std::vector<std::uint8_t>(size)});
  // Taken before the sort, because region names a slot in the vector and that slot may hold
  // another region afterwards. The Region itself is on the heap and doesn't move, so the returned
  // reference outlives later additions too.
  auto& bytes = region->bytes;
  sort_by_base(regions_);
  return bytes;
}

void FakeMemory::add_unreadable(std::uint64_t base, std::uint64_t size) {
  regions_.emplace_back(new Region{base, size, false, {}});
  sort_by_base(regions_);
}

FakeMemory::Region* FakeMemory::find(std::uint64_t address) {
  for (auto& r : regions_) {
    // Comparing the distance from the base, not base + size, keeps a region at the top of the
    // address space from overflowing.
    if (address >= r->base && address - r->base < r->size) return r.get();
  }
  return nullptr;
}

std::vector<reader::MemoryRegion> FakeMemory::regions() {
  std::vector<reader::MemoryRegion> out;
  for (const auto& r : regions_) out.push_back({r->base, r->size});
  return out;
}

std::optional<std::size_t> FakeMemory::read_into(std::uint64_t address, std::span<std::uint8_t> out) {
  {
    // Logged before the lookup, so failed reads appear in reads() as well.
    const std::lock_guard lock(reads_mutex_);
    reads_.push_back({address, out.size()});
  }
  std::uint64_t cursor = address;
  std::size_t done = 0;
  // Each round copies up to the end of one region. With regions at 0x1000 and 0x2000, both 0x1000
  // long, 32 bytes from 0x1FF0 take 16 from each. A gap or an unreadable region fails the whole
  // read, though out may already be partly filled.
  while (done < out.size()) {
    Region* r = find(cursor);
    if (r == nullptr || !r->readable) return std::nullopt;
    const std::uint64_t offset = cursor - r->base;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(r->size - offset, out.size() - done));
    std::memcpy(out.data() + done, r->bytes.data() + offset, n);
    done += n;
    cursor += n;
  }
  return done;
}

std::optional<std::span<const std::uint8_t>> FakeMemory::view(std::uint64_t address, std::uint64_t length) {
  Region* r = lends_ ? find(address) : nullptr;
  // The range must fit in one region, since a span can't join two separate buffers.
  if (r == nullptr || !r->readable || length > r->size - (address - r->base)) return std::nullopt;
  return std::span<const std::uint8_t>(r->bytes).subspan(address - r->base, length);
}

std::optional<reader::Bytes> FakeMemory::read(std::uint64_t address, std::uint64_t length) {
  reader::Bytes bytes(length);
  if (!read_into(address, bytes)) return std::nullopt;
  return bytes;
}

std::optional<reader::Bytes> FailingSource::read(std::uint64_t address, std::uint64_t length) {
  // A refused read never reaches the inner source, so a FakeMemory behind it doesn't log it.
  if (fails_(address, length)) return std::nullopt;
  return inner_.read(address, length);
}

std::optional<std::size_t> FailingSource::read_into(std::uint64_t address, std::span<std::uint8_t> out) {
  if (fails_(address, out.size())) return std::nullopt;
  return inner_.read_into(address, out);
}

}  // namespace quorvane::testing
