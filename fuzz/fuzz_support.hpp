#pragma once
// What the memory targets share: fuzz bytes as a mapped file or as game memory, and a sink that
// drops what a read finds.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "reader/mapped_file.hpp"
#include "reader/memory_source.hpp"
#include "reader/read_loop.hpp"
#include "reader/scan.hpp"

namespace quorvane::fuzz {

// The hint a real read uses, so the hinted search runs as well as the full one.
inline constexpr reader::ScanHint kHint{.enabled = 1, .index = 12350, .uid = 29179241};

class BytesFile final : public reader::MappedFile {
 public:
  explicit BytesFile(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::span<const std::uint8_t> bytes() const noexcept override { return bytes_; }

 private:
  std::span<const std::uint8_t> bytes_;
};

// Game memory from fuzz bytes: a list of regions, each a little-endian u64 base, a u32 length
// and that many bytes (the last one takes what is left). Regions that would overlap or wrap the
// address space are dropped, as a process never shows them.
class BytesSource final : public reader::MemorySource {
 public:
  explicit BytesSource(std::span<const std::uint8_t> bytes) {
    while (bytes.size() >= 12) {
      std::uint64_t base = 0;
      std::uint32_t length = 0;
      for (int i = 7; i >= 0; --i) base = base << 8 | bytes[static_cast<std::size_t>(i)];
      for (int i = 11; i >= 8; --i) length = length << 8 | bytes[static_cast<std::size_t>(i)];
      bytes = bytes.subspan(12);
      const auto taken = bytes.first(std::min<std::size_t>(length, bytes.size()));
      bytes = bytes.subspan(taken.size());
      if (taken.empty() || base + taken.size() < base) continue;
      if (!regions_.empty() && base < regions_.back().base + regions_.back().bytes.size()) continue;
      regions_.push_back({base, taken});
    }
  }

  std::optional<reader::Bytes> read(std::uint64_t address, std::uint64_t length) override {
    if (length == 0) return reader::Bytes{};
    for (const auto& region : regions_) {
      if (address < region.base || address - region.base >= region.bytes.size()) continue;
      const std::uint64_t at = address - region.base;
      if (length > region.bytes.size() - at) return std::nullopt;
      const auto first = region.bytes.begin() + static_cast<std::ptrdiff_t>(at);
      return reader::Bytes(first, first + static_cast<std::ptrdiff_t>(length));
    }
    return std::nullopt;
  }
  std::vector<reader::MemoryRegion> regions() override {
    std::vector<reader::MemoryRegion> out;
    for (const auto& region : regions_) out.push_back({region.base, region.bytes.size()});
    return out;
  }
  // The first region's bytes, where a test input puts the element it wants decoded.
  std::span<const std::uint8_t> first_bytes() const {
    return regions_.empty() ? std::span<const std::uint8_t>{} : regions_.front().bytes;
  }

 private:
  struct Region {
    std::uint64_t base;
    std::span<const std::uint8_t> bytes;
  };
  std::vector<Region> regions_;
};

class NullSink final : public reader::ReadSink {
 public:
  void progress(std::uint64_t, std::uint64_t) override {}
  void batch(std::span<const reader::PlayerRecord>) override {}
};

// Reads across every region's edges, the way the scan and the read loop touch them.
inline void probe_regions(reader::MemorySource& source) {
  std::vector<std::uint8_t> buffer(64);
  for (const auto& region : source.regions()) {
    const std::uint64_t end = region.base + region.size;
    for (const std::uint64_t at : {region.base, end - std::min<std::uint64_t>(region.size, 4), end - 1, end}) {
      (void)source.read(at, 8);
      (void)source.read_into(at, buffer);
      (void)source.view(at, 16);
      (void)reader::read_u32(source, at);
    }
  }
}

}  // namespace quorvane::fuzz
