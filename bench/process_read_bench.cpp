// Micro-benchmark: how reading the game through the kernel compares with copying the same bytes inside one process:
// the scan's 4 MiB chunks, the read loop's 464-byte element windows and single words. The process
// read is our own process opened as the game, so both sides touch the very same pages.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "reader/game_process.hpp"

namespace {

using quorvane::reader::GameProcess;

// The three sizes are in bytes: 4 MiB a chunk, 464 a window, 968 from one element to the next.
constexpr std::size_t kChunk = 0x40'0000;
constexpr std::size_t kWindow = 464;
constexpr std::size_t kElement = 968;

std::vector<std::uint8_t>& memory() {
  static std::vector<std::uint8_t> bytes = [] {
    // 16 chunks make 64 MiB. The vector is never resized afterwards, so addresses taken from it
    // stay valid for the whole run.
    std::vector<std::uint8_t> b(16 * kChunk);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 131);
    return b;
  }();
  return bytes;
}

// Opened on the first call and kept until exit. A failed open ends the program, since the process
// half of each pair would have nothing to measure.
GameProcess& self() {
  static std::unique_ptr<GameProcess> process = [] {
    auto opened = quorvane::reader::open_game_process(static_cast<std::uint32_t>(::getpid()));
    if (!opened) {
      std::fprintf(stderr, "%s\n", opened.error().c_str());
      std::exit(1);
    }
    return std::move(*opened);
  }();
  return *process;
}

std::uint64_t address_of(std::size_t offset) { return reinterpret_cast<std::uint64_t>(memory().data() + offset); }

void BM_Chunk_memcpy(benchmark::State& state) {
  std::vector<std::uint8_t> out(kChunk);
  std::size_t at = 0;
  for (auto _ : state) {
    std::memcpy(out.data(), memory().data() + at, kChunk);
    benchmark::DoNotOptimize(out.data());
    // The size is an exact multiple of kChunk, so the sixteenth step lands back on 0 and no copy
    // runs past the end.
    at = (at + kChunk) % memory().size();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kChunk));
}

void BM_Chunk_process(benchmark::State& state) {
  std::vector<std::uint8_t> out(kChunk);
  std::size_t at = 0;
  for (auto _ : state) {
    // Fills a buffer allocated before the loop, as the memcpy side does, so allocation stays out
    // of both times.
    benchmark::DoNotOptimize(self().read_into(address_of(at), out));
    at = (at + kChunk) % memory().size();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kChunk));
}

void BM_Window_memcpy(benchmark::State& state) {
  std::uint8_t out[kWindow];
  std::size_t at = 0;
  for (auto _ : state) {
    std::memcpy(out, memory().data() + at, kWindow);
    benchmark::DoNotOptimize(out);
    // The modulus leaves room for a whole window at any offset. With 67,108,864 bytes it is
    // 67,108,400: step 69,327 reaches 67,108,536 and wraps to 136, so the next pass reads at
    // shifted offsets.
    at = (at + kElement) % (memory().size() - kWindow);
  }
}

void BM_Window_process(benchmark::State& state) {
  std::size_t at = 0;
  for (auto _ : state) {
    // Unlike read_into, read is given no buffer, so the cost of producing its result counts here.
    benchmark::DoNotOptimize(self().read(address_of(at), kWindow));
    at = (at + kElement) % (memory().size() - kWindow);
  }
}

void BM_Word_memcpy(benchmark::State& state) {
  std::uint32_t word = 0;
  std::size_t at = 0;
  for (auto _ : state) {
    std::memcpy(&word, memory().data() + at, 4);
    benchmark::DoNotOptimize(word);
    // Stride and modulus are both multiples of 4, so offsets stay 4-byte aligned even after
    // wrapping.
    at = (at + kElement) % (memory().size() - 4);
  }
}

void BM_Word_process(benchmark::State& state) {
  std::size_t at = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(quorvane::reader::read_u32(self(), address_of(at)));
    at = (at + kElement) % (memory().size() - 4);
  }
}

// print_ratios rebuilds these names from their parts; renaming a function drops its ratio line
// without an error.
BENCHMARK(BM_Chunk_memcpy);
BENCHMARK(BM_Chunk_process);
BENCHMARK(BM_Window_memcpy);
BENCHMARK(BM_Window_process);
BENCHMARK(BM_Word_memcpy);
BENCHMARK(BM_Word_process);

// Keeps each run's time so the ratios to the in-process copy can be printed at the end.
class RatioReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // A repeated name overwrites the earlier time, so the last run counts.
    for (const auto& run : runs) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
  }
  void print_ratios() const {
    std::printf("\nmicro-benchmark: process read / in-process copy (same run):\n");
    for (const char* what : {"Chunk", "Window", "Word"}) {
      const auto base = times_.find(std::string("BM_") + what + "_memcpy");
      const auto read = times_.find(std::string("BM_") + what + "_process");
      // A pair is skipped when a filter left out either half, or when a zero base would be divided
      // by.
      if (base == times_.end() || read == times_.end() || base->second <= 0) continue;
      std::printf("  %-6s %8.2fx  (%.0f ns vs %.0f ns)\n", what, read->second / base->second, read->second,
                  base->second);
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Both statics are built here, before timing, or the first benchmark to use them would pay for
  // it.
  memory();
  self();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios();
  benchmark::Shutdown();
  return 0;
}
