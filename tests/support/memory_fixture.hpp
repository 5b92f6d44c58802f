#pragma once
// Memory sources for tests: prepared regions held in memory, and a wrapper that makes chosen
// reads fail. They stand in for a game process without going through any file format.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "reader/memory_source.hpp"

namespace quorvane::testing {

class FakeMemory : public reader::MemorySource {
 public:
  struct Read {
    std::uint64_t address;
    std::uint64_t length;
  };

  // A zero-filled readable region; its bytes stay where they are for the fixture's lifetime.
  std::vector<std::uint8_t>& add_region(std::uint64_t base, std::uint64_t size);
  // Listed by regions(), but every read touching it fails.
  void add_unreadable(std::uint64_t base, std::uint64_t size);

  std::optional<reader::Bytes> read(std::uint64_t address, std::uint64_t length) override;
  std::vector<reader::MemoryRegion> regions() override;
  std::optional<std::size_t> read_into(std::uint64_t address, std::span<std::uint8_t> out) override;
  // Lends bytes only when set_lending(true), like a mapped image; otherwise like a process.
  std::optional<std::span<const std::uint8_t>> view(std::uint64_t address, std::uint64_t length) override;
  void set_lending(bool lends) { lends_ = lends; }

  // Every read so far, in call order. A search reads chunks from several threads, so reads are
  // logged under a lock; look at the log once the search is over.
  const std::vector<Read>& reads() const { return reads_; }
  void clear_reads() { reads_.clear(); }

 private:
  struct Region {
    std::uint64_t base;
    std::uint64_t size;
    bool readable;
    std::vector<std::uint8_t> bytes;
  };
  Region* find(std::uint64_t address);

  std::vector<std::unique_ptr<Region>> regions_;
  std::mutex reads_mutex_;
  std::vector<Read> reads_;
  bool lends_ = false;
};

// Passes reads on to another source unless fails(address, length) says otherwise.
class FailingSource : public reader::MemorySource {
 public:
  using Predicate = std::function<bool(std::uint64_t address, std::uint64_t length)>;
  FailingSource(reader::MemorySource& inner, Predicate fails) : inner_(inner), fails_(std::move(fails)) {}

  std::optional<reader::Bytes> read(std::uint64_t address, std::uint64_t length) override;
  std::vector<reader::MemoryRegion> regions() override { return inner_.regions(); }
  std::optional<std::size_t> read_into(std::uint64_t address, std::span<std::uint8_t> out) override;

 private:
  reader::MemorySource& inner_;
  Predicate fails_;
};

}  // namespace quorvane::testing
