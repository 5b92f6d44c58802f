// Micro-benchmarks, in one process with the image already mapped and faulted in (whole_read_bench
// measures reads as a user meets them). Reads of a synthetic memory image of at least 1 GiB holding 70,000 players, measured against
// the time it takes to copy the image's bytes once (the memory-bandwidth baseline), in one run:
//   copy      memcpy of every byte of the mapped image file into a buffer touched beforehand
//   hinted    run_read_loop where the known player is present: hinted search, walk, decode, batches
//   full-scan run_read_loop where it is absent: hinted search, then the full search, then the same
//   search    find_record_run alone, for either image, to show how a read divides its time
//   json      the ReadResult of 70,000 records, in MB/s
// Images are made once with quorvane-mkimage and kept in the build directory. Times are CPU
// times of the whole process (every thread of a search), so a machine busy with other work does
// not skew the ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "commands/read_players.hpp"
#include "protocol/wire.hpp"
#include "reader/image_source.hpp"
#include "reader/mapped_file.hpp"
#include "reader/read_loop.hpp"

namespace {

namespace fs = std::filesystem;
using namespace quorvane;

constexpr int kPlayers = 70'000;
constexpr int kImageMiB = 1024;
constexpr reader::ScanHint kKnownPlayer{1, 12350, 29179241};

class NullEmitter final : public protocol::EventEmitter {
 public:
  void emit(std::string_view, std::string_view payload_json) noexcept override { bytes += payload_json.size(); }
  std::size_t bytes = 0;
};

fs::path image_path(bool hinted) {
  const fs::path dir = fs::path(QUORVANE_BENCH_DATA_DIR);
  return dir / (std::string("players-70000-") + std::to_string(kImageMiB) + (hinted ? "mib-hinted.qvmem" : "mib-nohint.qvmem"));
}

// Makes the image unless an earlier run left it there.
bool ensure_image(bool hinted) {
  const fs::path path = image_path(hinted);
  if (fs::exists(path)) return true;
  fs::create_directories(path.parent_path());
  const fs::path partial = path.string() + ".partial";
  const std::string command = std::string("\"") + QUORVANE_MKIMAGE + "\" --players " + std::to_string(kPlayers) +
                              " --size-mib " + std::to_string(kImageMiB) + " --seed 26" + (hinted ? "" : " --no-hint") +
                              " -o \"" + partial.string() + "\"";
  std::fprintf(stderr, "making %s\n", path.string().c_str());
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "quorvane-mkimage failed: %s\n", command.c_str());
    return false;
  }
  fs::rename(partial, path);
  return true;
}

std::unique_ptr<reader::ImageSource> open_or_die(bool hinted) {
  auto image = reader::open_image(image_path(hinted));
  if (!image) {
    std::fprintf(stderr, "%s\n", image.error().c_str());
    std::exit(1);
  }
  return std::move(*image);
}

// The read as the command runs it: every batch and progress step written as its wire event.
std::vector<reader::PlayerRecord> read_all(reader::MemorySource& source, NullEmitter& emitter) {
  commands::ReadEvents events(emitter);
  return reader::run_read_loop(source, kKnownPlayer, events);
}

void BM_CopyImage(benchmark::State& state) {
  auto file = reader::map_file(image_path(true));
  if (!file) {
    state.SkipWithError(file.error().c_str());
    return;
  }
  const auto bytes = (*file)->bytes();
  std::vector<std::uint8_t> copy(bytes.size(), 1);  // touched, so page faults of the target are not timed
  std::memcpy(copy.data(), bytes.data(), bytes.size());  // and the source pages are mapped in
  for (auto _ : state) {
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}

void read_benchmark(benchmark::State& state, bool hinted) {
  auto source = open_or_die(hinted);
  NullEmitter warm;
  const auto expected = read_all(*source, warm).size();  // maps every page in, as the copy does
  std::size_t players = 0;
  for (auto _ : state) {
    NullEmitter emitter;
    players = read_all(*source, emitter).size();
    benchmark::DoNotOptimize(emitter.bytes);
  }
  state.counters["players"] = static_cast<double>(players);
  if (players != expected || players == 0) state.SkipWithError("the read found no players or a different number each time");
}

// The search alone, to show how a read's time divides between finding the array and decoding it.
void search_benchmark(benchmark::State& state, bool hinted) {
  auto source = open_or_die(hinted);
  std::uint64_t count = reader::find_record_run(*source, kKnownPlayer).value_or(reader::RecordRun{}).count;
  for (auto _ : state) {
    const auto run = reader::find_record_run(*source, kKnownPlayer);
    benchmark::DoNotOptimize(run);
  }
  state.counters["run"] = static_cast<double>(count);
}

void BM_HintedRead(benchmark::State& state) { read_benchmark(state, true); }
void BM_FullScanRead(benchmark::State& state) { read_benchmark(state, false); }
void BM_HintedSearch(benchmark::State& state) { search_benchmark(state, true); }
void BM_FullSearch(benchmark::State& state) { search_benchmark(state, false); }

void BM_ResultJson(benchmark::State& state) {
  auto source = open_or_die(true);
  NullEmitter emitter;
  const auto players = read_all(*source, emitter);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string json = protocol::to_json(protocol::ReadResult{players});
    bytes = json.size();
    benchmark::DoNotOptimize(json.data());
  }
  state.counters["records"] = static_cast<double>(players.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// Keeps the mean CPU time per iteration of every benchmark, for the ratios printed at the end.
// CPU time rather than wall time: the ratios stay meaningful on a machine busy with other work.
// The whole process's CPU time: a search splits its work between the calling thread and helpers.
class RatioReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.iterations == 0) continue;
      seconds[run.run_name.function_name] = run.cpu_accumulated_time / static_cast<double>(run.iterations);
      if (const auto it = run.counters.find("bytes_per_second"); it != run.counters.end()) {
        bytes_per_second[run.run_name.function_name] = it->second.value;
      }
    }
  }
  std::map<std::string, double> seconds;
  std::map<std::string, double> bytes_per_second;
};

}  // namespace

int main(int argc, char** argv) {
  if (!ensure_image(true) || !ensure_image(false)) return 1;
  benchmark::Initialize(&argc, argv);
  // Whole reads of a gigabyte: a few iterations each give stable means without minutes of waiting.
  const auto add = [](const char* name, void (*run)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name, run)->Unit(benchmark::kMillisecond)->MinTime(2.0)->MeasureProcessCPUTime();
  };
  add("copy_image", BM_CopyImage);
  add("hinted_read", BM_HintedRead);
  add("full_scan_read", BM_FullScanRead);
  add("hinted_search_only", BM_HintedSearch);
  add("full_search_only", BM_FullSearch);
  add("result_json_70000", BM_ResultJson);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const auto& t = reporter.seconds;
  const auto copy = t.find("copy_image");
  if (copy == t.end()) return 0;
  std::printf("\nmicro-benchmark, in-process and warm; images: %s, %s (%d MiB, %d players)\n", image_path(true).filename().string().c_str(),
              image_path(false).filename().string().c_str(), kImageMiB, kPlayers);
  std::printf("%-26s %9.1f ms   1.00x   (goal: baseline)\n", "copy of the image", copy->second * 1e3);
  const auto ratio = [&](const char* name, const char* label, double goal) {
    const auto it = t.find(name);
    if (it == t.end()) return;
    const double r = it->second / copy->second;
    std::printf("%-26s %9.1f ms   %.2fx   (goal: <= %.0fx) %s\n", label, it->second * 1e3, r, goal, r <= goal ? "ok" : "MISSED");
  };
  const auto share = [&](const char* name, const char* label) {
    if (const auto it = t.find(name); it != t.end()) {
      std::printf("%-26s %9.1f ms   %.2fx\n", label, it->second * 1e3, it->second / copy->second);
    }
  };
  ratio("hinted_read", "hinted read", 2);
  share("hinted_search_only", "  of which the search");
  ratio("full_scan_read", "full-scan read", 4);
  share("full_search_only", "  of which the searches");
  if (const auto json = reporter.bytes_per_second.find("result_json_70000"); json != reporter.bytes_per_second.end()) {
    const double mb = json->second / 1e6;
    std::printf("%-26s %9.1f MB/s          (goal: >= 300 MB/s) %s\n", "JSON of 70,000 records", mb, mb >= 300 ? "ok" : "MISSED");
  }
  return 0;
}
