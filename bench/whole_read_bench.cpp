// Reads as a user meets them: one `quorvane read` process from start to exit, against copying the
// same memory once, measured in the same run and printed as ratios.
//   image  `quorvane read --image F > /dev/null` of a 2 GiB image laid out like a game's memory
//          (quorvane-mkimage --filler-mib: zero pages, small integers, pointers, random bytes, the
//          player array after all of it), against read() of the whole file in 4 MiB pieces into
//          one reused buffer. Cold: the file's pages are dropped from the page cache before each
//          run (posix_fadvise DONTNEED; the share still cached is printed); warm: they stay.
//   live   `quorvane read` of a stand-in fm.exe holding the same layout in its own memory, in a
//          fresh pid namespace so no other fm.exe on the machine is found, against a
//          process_vm_readv copy of all its readable mappings in 4 MiB pieces into one buffer.
//          Each read also saves itself to the history, as a user's live read does, in a folder
//          of this run.
//   start  `quorvane status` twenty times.
// Each figure is the median of several runs: wall time, and CPU time (user + system), which a machine
// busy with other work skews less; peak RSS is the read process's own (wait4).
// QUORVANE_BENCH_PROGRAM=/path/to/quorvane measures another build of the program (for before and
// after figures) against the same baselines.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#ifndef QUORVANE_FAKE_GAME
#define QUORVANE_FAKE_GAME ""
#endif

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPlayers = 20'000;
constexpr int kFillerMiB = 2048;
constexpr std::size_t kPiece = 4 << 20;
constexpr int kRuns = 5;
constexpr int kStatusRuns = 20;
constexpr double kHintedGoal = 1.5;
constexpr double kFullGoal = 2.5;
constexpr double kStatusGoalMs = 20;
constexpr double kRssGoalMB = 300;

struct Image {
  fs::path path;
  std::string anchor;  // first anchor, as mkimage reports it
  std::string count;   // elements in the array
};

struct Run {
  double seconds = 0;
  double cpu = 0;
  double max_rss_mb = 0;
  int status = -1;
};

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

std::string program() {
  const char* other = std::getenv("QUORVANE_BENCH_PROGRAM");
  return other != nullptr && *other != '\0' ? other : QUORVANE_PROGRAM;
}

// Runs argv with stdout on /dev/null (or into out when given); the wall time and peak RSS.
Run run(const std::vector<std::string>& argv, std::string* out = nullptr) {
  int pipe_fds[2] = {-1, -1};
  if (out != nullptr && ::pipe(pipe_fds) != 0) return {};
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int sink = out != nullptr ? pipe_fds[1] : ::open("/dev/null", O_WRONLY);
    ::dup2(sink, STDOUT_FILENO);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  if (out != nullptr) {
    ::close(pipe_fds[1]);
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) out->append(buffer, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  Run result;
  result.seconds = since(start);
  result.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  result.max_rss_mb = static_cast<double>(usage.ru_maxrss) * 1024 / 1e6;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

void drop_from_cache(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

// The share of the file's pages in the page cache, without touching them.
double cached_share(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  const auto size = static_cast<std::size_t>(fs::file_size(path));
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  ::close(fd);
  if (map == MAP_FAILED) return 0;
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> in((size + page - 1) / page);
  double share = 0;
  if (::mincore(map, size, in.data()) == 0) {
    share = static_cast<double>(std::count_if(in.begin(), in.end(), [](unsigned char c) { return (c & 1) != 0; })) /
            static_cast<double>(in.size());
  }
  ::munmap(map, size);
  return share;
}

double own_cpu() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::vector<std::uint8_t>& piece_buffer() {
  static std::vector<std::uint8_t> buffer(kPiece, 1);  // touched once, reused by every copy
  return buffer;
}

// The copy baseline for an image: every byte of the file once, with read(), into one buffer.
Run copy_file(const fs::path& path) {
  auto& buffer = piece_buffer();
  const auto start = Clock::now();
  const double cpu = own_cpu();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  while (::read(fd, buffer.data(), buffer.size()) > 0) {
  }
  ::close(fd);
  return {since(start), own_cpu() - cpu, 0, 0};
}

struct Mapping {
  std::uint64_t begin, end;
};

std::vector<Mapping> readable_mappings(pid_t pid) {
  std::vector<Mapping> list;
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  for (std::string line; std::getline(maps, line);) {
    std::istringstream fields(line);
    std::string range, perms;
    fields >> range >> perms;
    const auto dash = range.find('-');
    if (perms.empty() || perms[0] != 'r' || dash == std::string::npos) continue;
    list.push_back({std::stoull(range.substr(0, dash), nullptr, 16), std::stoull(range.substr(dash + 1), nullptr, 16)});
  }
  return list;
}

// The copy baseline for a process: all its readable mappings once, with process_vm_readv.
Run copy_process(pid_t pid, std::uint64_t* bytes) {
  auto& buffer = piece_buffer();
  const auto start = Clock::now();
  const double cpu = own_cpu();
  *bytes = 0;
  for (const Mapping& m : readable_mappings(pid)) {
    for (std::uint64_t at = m.begin; at < m.end; at += kPiece) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, m.end - at));
      iovec local{buffer.data(), n};
      iovec remote{reinterpret_cast<void*>(at), n};
      const auto got = ::process_vm_readv(pid, &local, 1, &remote, 1, 0);
      if (got > 0) *bytes += static_cast<std::uint64_t>(got);
    }
  }
  return {since(start), own_cpu() - cpu, 0, 0};
}

std::optional<Image> ensure_image(bool hinted) {
  const fs::path dir = QUORVANE_BENCH_DATA_DIR;
  Image image;
  image.path = dir / ("game-like-" + std::to_string(kFillerMiB) + "mib-" + std::to_string(kPlayers) +
                      (hinted ? "-hinted.qvmem" : "-nohint.qvmem"));
  const fs::path info = image.path.string() + ".txt";
  if (!fs::exists(image.path) || !fs::exists(info)) {
    fs::create_directories(dir);
    std::fprintf(stderr, "making %s\n", image.path.c_str());
    std::string out;
    std::vector<std::string> argv{QUORVANE_MKIMAGE, "--players", std::to_string(kPlayers), "--filler-mib",
                                  std::to_string(kFillerMiB), "--seed", "14", "-o", image.path.string()};
    if (!hinted) argv.push_back("--no-hint");
    if (run(argv, &out).status != 0) return std::nullopt;
    std::ofstream(info) << out;
  }
  std::ifstream in(info);
  std::string summary((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // "<file>: N elements (…) from anchor 0x…, …"
  const auto colon = summary.find(": ");
  const auto anchor = summary.find("from anchor ");
  if (colon == std::string::npos || anchor == std::string::npos) return std::nullopt;
  image.count = summary.substr(colon + 2, summary.find(' ', colon + 2) - colon - 2);
  const auto from = anchor + 12;
  image.anchor = summary.substr(from, summary.find(',', from) - from);
  return image;
}

struct Figures {
  std::vector<double> wall, cpu, rss;
  void add(const Run& run) {
    wall.push_back(run.seconds);
    cpu.push_back(run.cpu);
    rss.push_back(run.max_rss_mb);
  }
};

// Wall and CPU time with their ratios to the baseline's; the goal applies to the wall ratio.
void ratio_line(const char* label, const Figures& f, const Figures& baseline, double goal) {
  const double r = median(f.wall) / median(baseline.wall);
  const double rss_mb = *std::max_element(f.rss.begin(), f.rss.end());
  std::printf("  %-32s wall %7.1f ms %5.2fx   cpu %7.1f ms %5.2fx", label, median(f.wall) * 1e3, r, median(f.cpu) * 1e3,
              median(f.cpu) / median(baseline.cpu));
  if (goal > 0) std::printf("  (goal <= %.1fx) %-6s", goal, r <= goal ? "ok" : "MISSED");
  if (rss_mb > 0) std::printf("  peak RSS %.0f MB (goal < %.0f MB) %s", rss_mb, kRssGoalMB, rss_mb < kRssGoalMB ? "ok" : "MISSED");
  std::printf("\n");
}

// Image reads, cold or warm, each against the copy of the same file.
void image_figures(const Image& hinted, const Image& nohint, bool cold) {
  std::printf("\n%s image, %d MiB of game-like memory before %d players (%s):\n", cold ? "cold" : "warm", kFillerMiB,
              kPlayers, cold ? "page cache dropped before every run" : "file in the page cache");
  for (const Image* image : {&hinted, &nohint}) {
    Figures copies, reads;
    std::vector<double> cached;
    bool failed = false;
    for (int i = 0; i < kRuns + (cold ? 0 : 1); ++i) {
      if (cold) drop_from_cache(image->path);
      if (cold) cached.push_back(cached_share(image->path));
      const Run copy = copy_file(image->path);
      if (cold) drop_from_cache(image->path);
      const Run read = run({program(), "read", "--image", image->path.string()});
      if (read.status != 0) failed = true;
      if (!cold && i == 0) continue;  // the first warm run fills the cache
      copies.add(copy);
      reads.add(read);
    }
    const bool is_hinted = image == &hinted;
    if (failed) std::printf("  (the read failed)\n");
    ratio_line("read() copy of the file", copies, copies, 0);
    ratio_line(is_hinted ? "quorvane read, hinted" : "quorvane read, full scan", reads, copies,
               is_hinted ? kHintedGoal : kFullGoal);
    if (cold) std::printf("  (at most %.0f%% of the file was still cached before a run)\n", 100 * *std::max_element(cached.begin(), cached.end()));
  }
}

// Runs inside the fresh pid namespace: the stand-in for each image, read and copied.
int live_figures(const Image& hinted, const Image& nohint) {
  // A live read is kept in the history, as a user's is, but in a folder of this run rather than
  // the developer's own: the first read of each stand-in stores every player, later ones little.
  const fs::path data_dir = fs::temp_directory_path() / ("quorvane-bench-" + std::to_string(::getpid()));
  fs::create_directories(data_dir);
  ::setenv("QUORVANE_DATA_DIR", data_dir.c_str(), 1);
  std::printf("\nlive stand-in fm.exe holding the same layout (%d MiB of other memory, %d players):\n", kFillerMiB,
              kPlayers);
  for (const Image* image : {&hinted, &nohint}) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return 1;
    const pid_t game = ::fork();
    if (game == 0) {
      ::dup2(pipe_fds[1], STDOUT_FILENO);
      ::execl(QUORVANE_FAKE_GAME, QUORVANE_FAKE_GAME, "--image", image->path.c_str(), "--anchor", image->anchor.c_str(),
              "--count", image->count.c_str(), "--with-memory", "--lifetime", "600", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(pipe_fds[1]);
    char line[32] = {};
    const auto got = ::read(pipe_fds[0], line, sizeof line - 1);  // the pid, once it holds everything
    ::close(pipe_fds[0]);
    if (got <= 0) {
      std::printf("  the stand-in did not start\n");
      return 1;
    }
    Figures copies, reads;
    std::uint64_t bytes = 0;
    for (int i = 0; i < kRuns; ++i) {
      copies.add(copy_process(game, &bytes));
      const Run read = run({program(), "read"});
      if (read.status != 0) std::printf("  (the read failed)\n");
      reads.add(read);
    }
    ::kill(game, SIGKILL);
    ::waitpid(game, nullptr, 0);
    const bool is_hinted = image == &hinted;
    std::printf("  process_vm_readv copy of %.0f MiB of readable mappings\n", static_cast<double>(bytes) / (1 << 20));
    ratio_line("copy of the stand-in's memory", copies, copies, 0);
    ratio_line(is_hinted ? "quorvane read, hinted" : "quorvane read, full scan", reads, copies,
               is_hinted ? kHintedGoal : kFullGoal);
  }
  std::error_code ignored;
  fs::remove_all(data_dir, ignored);
  return 0;
}

// The live figures run in a fresh pid namespace, so that the read finds this stand-in and no
// other fm.exe on the machine; as root directly, otherwise inside a new user namespace.
void live_in_namespace() {
  if (std::strlen(QUORVANE_FAKE_GAME) == 0) {
    std::printf("\nlive stand-in: skipped, built without the tests and their fm.exe stand-in\n");
    return;
  }
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  for (const auto& prefix :
       {std::vector<std::string>{"unshare", "--pid", "--fork", "--mount-proc"},
        std::vector<std::string>{"unshare", "--user", "--map-root-user", "--pid", "--fork", "--mount-proc"}}) {
    auto probe = prefix;
    probe.push_back("true");
    if (run(probe).status != 0) continue;
    std::fflush(stdout);
    auto argv = prefix;
    argv.push_back(self);
    argv.push_back("--live");
    std::string out;
    run(argv, &out);
    std::fputs(out.c_str(), stdout);
    return;
  }
  std::printf("\nlive stand-in: skipped, no way to start a fresh pid namespace here (unshare)\n");
}

void status_figures() {
  std::vector<double> times;
  for (int i = 0; i < kStatusRuns + 1; ++i) {
    const Run status = run({program(), "status"});
    if (i > 0) times.push_back(status.seconds);  // the first run loads the program from disk
  }
  const double ms = median(times) * 1e3;
  std::printf("\nstart-up: quorvane status, %d runs: median %.1f ms, slowest %.1f ms  (goal < %.0f ms) %s\n",
              kStatusRuns, ms, *std::max_element(times.begin(), times.end()) * 1e3, kStatusGoalMs,
              ms < kStatusGoalMs ? "ok" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  const auto hinted = ensure_image(true);
  const auto nohint = ensure_image(false);
  if (!hinted || !nohint) {
    std::fprintf(stderr, "quorvane-mkimage failed\n");
    return 1;
  }
  if (argc > 1 && std::strcmp(argv[1], "--live") == 0) return live_figures(*hinted, *nohint);

  std::printf("whole-process reads of %s (median of %d runs; ratios to the copy in the same run)\n", program().c_str(),
              kRuns);
  status_figures();
  image_figures(*hinted, *nohint, false);
  image_figures(*hinted, *nohint, true);
  live_in_namespace();
  return 0;
}
