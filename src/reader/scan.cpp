#include "reader/scan.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <limits>
#include <cstddef>
#include <map>
#include <memory>
#include <new>
#include <mutex>
#include <span>
#include <thread>
#include <unordered_set>
#include <vector>

#include "reader/le.hpp"
#include "reader/memory_hints.hpp"
#include "reader/scan_kernels.hpp"


namespace quorvane::reader {
namespace {

using Chunk = std::span<const std::uint8_t>;
using kernels::find_anchor_shape;
using kernels::find_signature;
using kernels::kNotFound;
using kernels::Signature;
constexpr std::uint64_t kNoAddress = std::numeric_limits<std::uint64_t>::max();
// The full search demands this many well-formed elements after a candidate before it walks.
constexpr std::uint64_t kProbeCount = 31;

std::uint32_t le32(Chunk chunk, std::size_t offset) { return load_le<std::uint32_t>(chunk, offset); }
bool anchor_shape_at(Chunk chunk, std::size_t at) {
  return is_anchor_shape(le32(chunk, at), le32(chunk, at + 4), le32(chunk, at + 8));
}

// address + n, or kNoAddress when that would leave the address space.
std::uint64_t advance(std::uint64_t address, std::uint64_t n) {
  return address > kNoAddress - n ? kNoAddress : address + n;
}

// The three words at address, read one by one, have the anchor shape.
bool anchor_readable(MemorySource& source, std::uint64_t address) {
  if (address > kNoAddress - 12) return false;
  const auto x = read_u32(source, address);
  if (!x) return false;
  const auto y = read_u32(source, address + 4);
  if (!y) return false;
  const auto z = read_u32(source, address + 8);
  return z && is_anchor_shape(*x, *y, *z);
}

// The kProbeCount elements after the candidate are well-formed and their indices rise.
bool probe_following(MemorySource& source, std::uint64_t candidate, std::uint32_t index) {
  std::uint32_t prev = index;
  for (std::uint64_t t = 1; t <= kProbeCount; ++t) {
    if (candidate > kNoAddress - t * kElementStride) return false;
    const std::uint64_t at = candidate + t * kElementStride;
    if (!anchor_readable(source, at)) return false;
    const auto again = read_u32(source, at);
    if (!again || *again <= prev || *again > kMaxRecordIndex) return false;
    prev = *again;
  }
  return true;
}

Signature signature_of(const ScanHint& hint) {
  Signature signature{};
  const std::array<std::uint32_t, 3> words{hint.index, hint.uid, hint.uid};
  for (std::size_t w = 0; w < words.size(); ++w) {
    for (std::size_t b = 0; b < 4; ++b) signature[4 * w + b] = static_cast<std::uint8_t>(words[w] >> (8 * b));
  }
  return signature;
}

// False when the chunk itself shows that the element after the candidate at i is no anchor, so the
// first probe would fail. Most candidates in real memory are small integers that happen to line up;
// probing them through the source would fault in and keep resident nearly every page the search
// looks at once.
bool next_in_chunk_may_follow(Chunk chunk, std::size_t i) {
  const std::size_t next = i + kElementStride;
  if (next + 12 > chunk.size()) return true;
  return anchor_shape_at(chunk, next) && le32(chunk, next) > le32(chunk, i);
}

// False when the chunk itself shows that the anchor-shaped place p can be no element of a run of
// kProbeCount + 1: neither the element after it nor the one before it continues a run through p.
// With no element before p inside the chunk, p could only be a run's first element.
bool may_be_in_probed_run(Chunk chunk, std::size_t p) {
  if (next_in_chunk_may_follow(chunk, p)) return true;
  if (p < kElementStride) return false;
  const std::size_t before = p - kElementStride;
  return anchor_shape_at(chunk, before) && le32(chunk, before) < le32(chunk, p);
}

// The candidates of the full search pass the probe only when they and the kProbeCount elements
// after them are anchors with rising indices. A window one element long holds exactly one of
// those places for every candidate up to kProbeCount elements before it, so windows spaced
// kProbeCount + 1 elements apart each answer for a stretch of candidates, and together for all
// of them. Where nothing in a window can be part of such a run, its stretch holds no candidate
// that could pass the probe (unless memory changes before the probe reads it) and is not looked
// at place by place. Most memory is such stretches: the windows cost about a thirtieth of
// looking at every place.
constexpr std::size_t kWindowLength = kElementStride;
constexpr std::size_t kWindowSpacing = (kProbeCount + 1) * kElementStride;
constexpr std::size_t kWindowReachBefore = kProbeCount * kElementStride;

// True when something in the window at s may be an element of a run the probe accepts. A window
// reaching past the chunk's end cannot be ruled out.
bool window_may_hold_run(Chunk chunk, std::size_t s) {
  if (s + kWindowLength + 8 > chunk.size()) return true;
  const Chunk window = chunk.first(s + kWindowLength + 8);
  for (std::size_t p = find_anchor_shape(window, s); p != kNotFound; p = find_anchor_shape(window, p + 4)) {
    if (may_be_in_probed_run(chunk, p)) return true;
  }
  return false;
}

// Calls look(from, to) for each stretch of the chunk, in address order, whose places from, from + 4,
// … below to may hold candidates that pass the probe; every other 4-aligned place holds none.
template <typename Look>
void for_each_stretch_with_candidates(Chunk chunk, Look look) {
  std::size_t open_from = 0, open_to = 0;  // the stretch gathered so far, empty when equal
  for (std::size_t s = 0; s < chunk.size() + kWindowReachBefore; s += kWindowSpacing) {
    if (!window_may_hold_run(chunk, s)) continue;
    const std::size_t from = s > kWindowReachBefore ? s - kWindowReachBefore : 0;
    const std::size_t to = std::min(s + kWindowLength, chunk.size());
    if (from > open_to) {
      if (open_from < open_to) look(open_from, open_to);
      open_from = from;
    }
    open_to = to;
  }
  if (open_from < open_to) look(open_from, open_to);
}

// An anchor-shaped place in a chunk that the chunk's own bytes do not rule out, with its index.
struct Candidate {
  std::uint32_t offset;
  std::uint32_t index;
};

// What one chunk's own bytes show, in address order: every place holding the hint's signature,
// and the candidates for the full search. Offsets fit 32 bits: a chunk is a few MiB.
struct ChunkFindings {
  std::uint64_t address = 0;
  std::vector<std::uint32_t> signature_at;
  std::vector<Candidate> candidates;
};

struct Wanted {
  std::optional<Signature> signature;  // nothing: no hinted search
  bool candidates = false;
};

void look_at_chunk(Chunk chunk, const Signature* signature, bool candidates, ChunkFindings& out) {
  if (signature != nullptr) {
    for (std::size_t j = find_signature(chunk, 0, *signature); j != kNotFound; j = find_signature(chunk, j + 1, *signature)) {
      out.signature_at.push_back(static_cast<std::uint32_t>(j));
    }
  }
  if (candidates) {
    for_each_stretch_with_candidates(chunk, [&](std::size_t from, std::size_t to) {
      const Chunk stretch = chunk.first(std::min(chunk.size(), to + 8));
      for (std::size_t i = find_anchor_shape(stretch, from); i != kNotFound; i = find_anchor_shape(stretch, i + 4)) {
        if (next_in_chunk_may_follow(chunk, i)) out.candidates.push_back({static_cast<std::uint32_t>(i), le32(chunk, i)});
      }
    });
  }
}

// The chunks of every region in address order: kChunkSize + kChunkOverlap bytes each (shorter at
// a region's end), so that anything up to 16 bytes long that straddles a border lies wholly inside
// the earlier chunk.
class ChunkCursor {
 public:
  struct Next {
    std::uint64_t address;
    std::size_t length;
  };

  explicit ChunkCursor(std::vector<MemoryRegion> regions) : regions_(std::move(regions)) {
    for (const MemoryRegion& region : regions_) largest_ = std::max(largest_, region.size);
  }

  // The size of buffer a chunk needs: no larger than the largest region, so small sources (tests,
  // fuzzing) skip the 4 MiB.
  std::size_t buffer_size() const {
    return static_cast<std::size_t>(std::min<std::uint64_t>(largest_, kChunkSize + kChunkOverlap));
  }

  std::uint64_t total_bytes() const {
    std::uint64_t total = 0;
    for (const MemoryRegion& region : regions_) total = advance(total, region.size);
    return total;
  }

  std::optional<Next> next() {
    for (; region_ < regions_.size(); ++region_, offset_ = 0) {
      const MemoryRegion& region = regions_[region_];
      const std::uint64_t address = region.base + offset_;
      if (offset_ >= region.size || address < region.base) continue;  // done, or past the address space
      const std::uint64_t remaining = region.size - offset_;
      const Next next{address, static_cast<std::size_t>(std::min<std::uint64_t>(remaining, buffer_size()))};
      if (remaining <= kChunkSize) {
        ++region_;
        offset_ = 0;
      } else {
        offset_ += kChunkSize;
      }
      return next;
    }
    return std::nullopt;
  }

 private:
  std::vector<MemoryRegion> regions_;
  std::uint64_t largest_ = 0;
  std::size_t region_ = 0;
  std::uint64_t offset_ = 0;
};

// A buffer for chunks. One of search size starts on a 2 MiB boundary and asks for huge pages: the
// kernel copies every chunk into it and both kernels then go over it, and on small pages each of
// those passes misses the address cache every 4 KiB (measured: copy and search 10-25 % faster).
class ChunkBuffer {
 public:
  explicit ChunkBuffer(std::size_t size)
      : align_(size >= kLargePageHintThreshold ? std::size_t{2} << 20 : alignof(std::max_align_t)),
        data_(static_cast<std::uint8_t*>(::operator new(std::max<std::size_t>(size, 1), std::align_val_t{align_}))) {
    prefer_large_pages(data_, size);
  }
  ChunkBuffer(const ChunkBuffer&) = delete;
  ChunkBuffer& operator=(const ChunkBuffer&) = delete;
  ~ChunkBuffer() { ::operator delete(data_, std::align_val_t{align_}); }

  std::uint8_t* get() const { return data_; }

 private:
  std::size_t align_;
  std::uint8_t* data_;
};

// Reads the chunks and works out their findings, handing them out strictly in address order.
// With helpers, that many threads read and look at chunks a few ahead of the caller, each into
// its own buffer, and the caller does the same whenever the chunk it needs next is not ready:
// reading memory and running the kernels over it is nearly all of a search's time, and it splits
// across cores. Everything that reads through the source again (probes, walks) stays with the
// caller, in the same order as without helpers, so the result does not depend on them. A chunk
// that cannot be read gives no findings and is skipped.
class ChunkSearch {
 public:
  // helpers_given: how many, or nothing to decide from the memory to search.
  ChunkSearch(MemorySource& source, Wanted wanted, std::optional<unsigned> helpers_given)
      : source_(source), wanted_(std::move(wanted)), cursor_(source.regions()), buffer_(cursor_.buffer_size()) {
    want_signature_ = wanted_.signature.has_value();
    const unsigned helpers = helpers_given.value_or(worth_helping());
    if (helpers == 0) return;
    ahead_ = 2 * std::uint64_t{helpers} + 2;
    for (unsigned t = 0; t < helpers; ++t) helpers_.emplace_back([this] { help(); });
  }

  ChunkSearch(const ChunkSearch&) = delete;
  ChunkSearch& operator=(const ChunkSearch&) = delete;

  ~ChunkSearch() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    work_.notify_all();
    for (std::thread& helper : helpers_) helper.join();
  }

  // Findings of chunks read later no longer need the signature's places.
  void stop_signature() { want_signature_ = false; }

  // The next readable chunk's findings, or nothing after the last.
  std::optional<ChunkFindings> next() {
    if (helpers_.empty()) {
      while (const auto chunk = cursor_.next()) {
        if (auto findings = look(*chunk, buffer_.get())) return findings;
      }
      return std::nullopt;
    }
    std::unique_lock lock(mutex_);
    for (;;) {
      if (error_) std::rethrow_exception(error_);
      if (const auto found = done_chunks_.find(handed_out_); found != done_chunks_.end()) {
        std::optional<ChunkFindings> findings = std::move(found->second);
        done_chunks_.erase(found);
        ++handed_out_;
        work_.notify_all();
        if (findings) return findings;
        continue;
      }
      if (exhausted_ && handed_out_ == issued_) return std::nullopt;
      // Rather than wait, take a chunk of those ahead, as a helper would.
      if (!exhausted_ && issued_ < handed_out_ + ahead_) {
        take_and_look(lock, buffer_.get());
        continue;
      }
      done_.wait(lock);
    }
  }

 private:
  // Helpers pay off only when there is memory enough to split and another core to run them.
  unsigned worth_helping() const {
    constexpr std::uint64_t kWorthSplitting = 64 * kChunkSize;
    const unsigned cores = std::thread::hardware_concurrency();
    if (cores < 2 || cursor_.total_bytes() < kWorthSplitting) return 0;
    return std::min(cores - 1, 3u);
  }

  std::optional<ChunkFindings> look(const ChunkCursor::Next& chunk, std::uint8_t* buffer) {
    const auto got = source_.read_chunk_into(chunk.address, {buffer, chunk.length});
    if (!got) return std::nullopt;
    ChunkFindings findings;
    findings.address = chunk.address;
    look_at_chunk(Chunk{buffer, std::min(*got, chunk.length)}, want_signature_ ? &*wanted_.signature : nullptr,
                  wanted_.candidates, findings);
    return findings;
  }

  // Takes the next chunk, looks at it with the lock released and files its findings. The lock is
  // held on entry and on return.
  void take_and_look(std::unique_lock<std::mutex>& lock, std::uint8_t* buffer) {
    const auto chunk = cursor_.next();
    if (!chunk) {
      exhausted_ = true;
      done_.notify_all();
      return;
    }
    const std::uint64_t number = issued_++;
    lock.unlock();
    auto findings = look(*chunk, buffer);
    lock.lock();
    done_chunks_.emplace(number, std::move(findings));
    if (number == handed_out_) done_.notify_all();
  }

  void help() {
    try {
      const ChunkBuffer buffer(cursor_.buffer_size());
      std::unique_lock lock(mutex_);
      for (;;) {
        work_.wait(lock, [&] { return stop_ || exhausted_ || issued_ < handed_out_ + ahead_; });
        if (stop_ || exhausted_) return;
        take_and_look(lock, buffer.get());
      }
    } catch (...) {
      const std::lock_guard lock(mutex_);
      if (!error_) error_ = std::current_exception();
      done_.notify_all();
    }
  }

  MemorySource& source_;
  const Wanted wanted_;
  std::atomic<bool> want_signature_ = false;
  ChunkCursor cursor_;  // guarded by mutex_ once helpers run
  ChunkBuffer buffer_;  // the caller's

  std::mutex mutex_;
  std::condition_variable work_;  // helpers wait for room ahead
  std::condition_variable done_;  // the caller waits for the next chunk
  std::map<std::uint64_t, std::optional<ChunkFindings>> done_chunks_;  // by chunk number
  std::uint64_t issued_ = 0;      // chunks taken, by helpers or the caller
  std::uint64_t handed_out_ = 0;  // chunks passed to the caller
  std::uint64_t ahead_ = 0;
  bool exhausted_ = false;
  bool stop_ = false;
  std::exception_ptr error_;
  std::vector<std::thread> helpers_;
};

// The hinted search's look at one chunk: the run through the first place holding the signature
// that still has the anchor shape when read again, or nothing.
std::optional<RecordRun> hint_in_chunk(MemorySource& source, const ChunkFindings& findings) {
  for (const std::uint32_t j : findings.signature_at) {
    // Read again through the source: the bytes may have changed since the chunk was read.
    const std::uint64_t anchor = findings.address + j;
    if (anchor_readable(source, anchor)) return walk_run(source, anchor);
  }
  return std::nullopt;
}

// The full search, fed one chunk's candidates at a time in address order.
class FullSearch {
 public:
  explicit FullSearch(MemorySource& source) : source_(source) {}

  void visit(const ChunkFindings& findings) {
    for (const Candidate& c : findings.candidates) {
      const std::uint64_t candidate = findings.address + c.offset;
      // Everything below skip_until belongs to a run already walked.
      if (candidate < skip_until_ || !probe_following(source_, candidate, c.index)) continue;
      const RecordRun run = walk_run(source_, candidate);
      if (verify_run(source_, run.first, run.last) && (!best_ || run.count > best_->count)) best_ = run;
      skip_until_ = advance(run.last, kElementStride);
    }
  }

  const std::optional<RecordRun>& best() const { return best_; }

 private:
  MemorySource& source_;
  std::optional<RecordRun> best_;
  std::uint64_t skip_until_ = 0;
};

}  // namespace

std::optional<RecordRun> find_record_run(MemorySource& source, const ScanHint& hint, std::optional<unsigned> helpers) {
  // Both searches look at each chunk while it is in the buffer, so memory is read once: the full
  // search's work is only thrown away when the hint turns up a run long enough to trust. Memory
  // that does not change gives exactly what the hinted search followed by the full search gives.
  bool hint_pending = hint.enabled == 1;
  Wanted wanted{.signature = std::nullopt, .candidates = true};
  if (hint_pending) wanted.signature = signature_of(hint);
  std::optional<RecordRun> hinted;
  FullSearch full(source);
  {
    ChunkSearch chunks(source, std::move(wanted), helpers);
    while (const auto findings = chunks.next()) {
      if (hint_pending && (hinted = hint_in_chunk(source, *findings))) {
        hint_pending = false;
        chunks.stop_signature();
        if (hinted->count >= kTrustedHintRun) break;
      }
      full.visit(*findings);
    }
  }
  std::optional<RecordRun> chosen;
  if (hinted && hinted->count >= kTrustedHintRun) {
    chosen = hinted;
  } else {
    const auto& found = full.best();
    chosen = found && (!hinted || found->count > hinted->count) ? found : hinted;
  }
  // A rejected choice is not replaced by the other candidate: the longer run is the array or
  // nothing is.
  if (chosen && verify_run(source, chosen->first, chosen->last)) return chosen;
  return std::nullopt;
}

std::optional<RecordRun> hint_scan(MemorySource& source, const ScanHint& hint) {
  ChunkSearch chunks(source, Wanted{.signature = signature_of(hint), .candidates = false}, 0);
  while (const auto findings = chunks.next()) {
    if (auto run = hint_in_chunk(source, *findings)) return run;
  }
  return std::nullopt;
}

std::optional<RecordRun> full_scan(MemorySource& source) {
  FullSearch full(source);
  ChunkSearch chunks(source, Wanted{.signature = std::nullopt, .candidates = true}, 0);
  while (const auto findings = chunks.next()) full.visit(*findings);
  return full.best();
}

RecordRun walk_run(MemorySource& source, std::uint64_t anchor) {
  const auto start = read_u32(source, anchor);
  if (!start) return {anchor, anchor, 1};

  std::uint64_t cur = anchor;
  std::uint32_t prev = *start;
  std::uint64_t count = 1;
  while (count < kMaxWalkSteps + 1 && cur >= kElementStride) {
    const std::uint64_t at = cur - kElementStride;
    if (!anchor_readable(source, at)) break;
    const auto again = read_u32(source, at);
    if (!again || *again == 0 || *again >= prev) break;
    cur = at;
    prev = *again;
    ++count;
  }
  const std::uint64_t first = cur;

  const auto restart = read_u32(source, anchor);
  if (!restart) return {first, anchor, count};
  cur = anchor;
  prev = *restart;
  for (std::uint64_t steps = 0; steps < kMaxWalkSteps && cur <= kNoAddress - kElementStride; ++steps) {
    const std::uint64_t at = cur + kElementStride;
    if (!anchor_readable(source, at)) break;
    const auto again = read_u32(source, at);
    if (!again || *again <= prev || *again > kMaxRecordIndex) break;
    cur = at;
    prev = *again;
    ++count;
  }
  return {first, cur, count};
}

bool verify_run(MemorySource& source, std::uint64_t first, std::uint64_t last) {
  constexpr std::size_t kDistinctNeeded = 10;
  if (last < first) return false;
  const std::uint64_t n = (last - first) / kElementStride + 1;
  const std::uint64_t step = std::max<std::uint64_t>(n / 100, 1);
  std::unordered_set<std::uint32_t> uids;
  for (std::uint64_t k = 0; k < n; k += step) {
    const std::uint64_t at = first + k * kElementStride;
    if (at > kNoAddress - 4) break;
    if (const auto uid = read_u32(source, at + 4)) {
      uids.insert(*uid);
      if (uids.size() >= kDistinctNeeded) return true;
    }
  }
  return false;
}

}  // namespace quorvane::reader
