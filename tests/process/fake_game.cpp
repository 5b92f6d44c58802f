// A stand-in for the game, built as an executable named fm.exe. It copies the player array of a
// memory image (with the current-year word before it) into its own heap, gives every name its own
// heap copy and points the element at it, prints its pid and waits to be killed. The image is read
// straight from the documented file layout, not with the reader under test, and is unmapped before
// the pid is printed so the only player array in this process is the heap copy.
//
//   fm.exe [--name NAME] [--image FILE --anchor ADDRESS --count N [--with-memory]] [--lifetime SECONDS]
//   fm.exe --map-image FILE [--zero-mib M] [--busy THREADS] [--lifetime SECONDS]
//
// --name renames the process the way Wine does (the kernel name is what the reader matches).
// --with-memory also holds a copy of every other readable region of the image, below the array in
// the address space, so that a search of this process reads as much memory as one of the image.
// --map-image instead places every region of the image at its own address, as the game had it:
// readable ones as copies, alternately read-only and writable so that neighbours stay separate
// mappings (an array spread over several regions stays spread), unreadable ones as inaccessible
// pages. --zero-mib adds that much never-touched memory where the kernel likes (it reads as zeros and costs
// nothing until read), and --busy keeps that many threads spinning, as a game's own threads would.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr std::uint64_t kElementSize = 968;
constexpr std::uint64_t kAnchorInElement = 320;
constexpr std::uint64_t kYearBeforeAnchor = 452;
constexpr std::uint64_t kNamePointerFromAnchor = 56;
constexpr std::uint64_t kNameBytes = 96;
// Name pointers outside this range are never followed by the reader.
constexpr std::uint64_t kLowestName = 0x1'0000'0000;
constexpr std::uint64_t kHighestName = 0x7F00'0000'0000;

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "fm.exe (test stand-in): %s\n", message.c_str());
  std::exit(2);
}

std::uint64_t load(const std::uint8_t* at, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint64_t>(at[i]) << (8 * i);
  return value;
}

void store64(std::uint8_t* at, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

struct Image {
  struct Region {
    std::uint64_t base, size, offset;
    bool readable;
  };
  const std::uint8_t* file = nullptr;
  std::size_t file_size = 0;
  std::vector<Region> regions;

  // Copies [address, address + length) if every byte lies in readable regions.
  bool copy(std::uint64_t address, std::uint64_t length, std::uint8_t* out) const {
    while (length > 0) {
      const Region* holder = nullptr;
      for (const auto& region : regions) {
        if (region.readable && address >= region.base && address - region.base < region.size) holder = &region;
      }
      if (holder == nullptr) return false;
      const auto inside = address - holder->base;
      const auto piece = std::min(length, holder->size - inside);
      std::memcpy(out, file + holder->offset + inside, piece);
      out += piece;
      address += piece;
      length -= piece;
    }
    return true;
  }
};

Image open_image(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail(std::string("cannot open ") + path);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || info.st_size < 32) fail("image too short");
  void* mapped = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (mapped == MAP_FAILED) fail("cannot map the image");
  Image image;
  image.file = static_cast<const std::uint8_t*>(mapped);
  image.file_size = static_cast<std::size_t>(info.st_size);
  if (std::memcmp(image.file, "QVMEMIMG", 8) != 0 || load(image.file + 8, 4) != 1) fail("not a version 1 image");
  const auto count = load(image.file + 12, 4);
  if (32 + count * 32 > image.file_size) fail("region table past the end");
  for (std::uint64_t i = 0; i < count; ++i) {
    const auto* entry = image.file + 32 + i * 32;
    const bool readable = (load(entry + 24, 8) & 1) == 0;
    Image::Region region{load(entry, 8), load(entry + 8, 8), load(entry + 16, 8), readable};
    if (readable && region.offset + region.size > image.file_size) fail("region data past the end");
    image.regions.push_back(region);
  }
  return image;
}

// A page the reader can point at but never read: what a dangling name pointer meets in the game.
std::uint64_t unreadable_page() {
  void* page = ::mmap(reinterpret_cast<void*>(kLowestName), 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  const auto address = reinterpret_cast<std::uint64_t>(page);
  if (page == MAP_FAILED || address < kLowestName || address > kHighestName) fail("no unreadable page in range");
  return address;
}

// Gives the address of the copied array.
std::uint64_t load_players(const char* path, std::uint64_t anchor, std::uint64_t count) {
  const Image image = open_image(path);
  const std::uint64_t start = anchor - kYearBeforeAnchor;
  const std::uint64_t length = kYearBeforeAnchor - kAnchorInElement + count * kElementSize;
  // Deliberately leaked: the array must stay in this process's heap until it is killed.
  auto* array = static_cast<std::uint8_t*>(std::malloc(length));
  if (array == nullptr || !image.copy(start, length, array)) fail("the player array is not readable in the image");

  const std::uint64_t dangling = unreadable_page();
  for (std::uint64_t k = 0; k < count; ++k) {
    std::uint8_t* pointer_at = array + kYearBeforeAnchor + k * kElementSize + kNamePointerFromAnchor;
    const auto old_pointer = load(pointer_at, 8);
    if (old_pointer < kLowestName || old_pointer > kHighestName) continue;  // never followed anyway
    auto* name = static_cast<std::uint8_t*>(std::malloc(kNameBytes));
    if (name == nullptr) fail("out of memory");
    if (!image.copy(old_pointer, kNameBytes, name)) {
      std::free(name);
      store64(pointer_at, dangling);
      continue;
    }
    const auto new_pointer = reinterpret_cast<std::uint64_t>(name);
    if (new_pointer < kLowestName || new_pointer > kHighestName) fail("the heap lies outside the name range");
    store64(pointer_at, new_pointer);
  }
  ::munmap(const_cast<std::uint8_t*>(image.file), image.file_size);
  return reinterpret_cast<std::uint64_t>(array);
}

// Copies every readable region of the image except the one holding the array into fresh anonymous
// memory, in order, ending just below the array (at `below`) where that stretch is free: a search
// going up through this process then meets all of it before the array, as in the image.
void hold_other_memory(const char* path, std::uint64_t anchor, std::uint64_t below) {
  constexpr std::uint64_t kPage = 4096;
  const Image image = open_image(path);
  const auto held = [&](const Image::Region& region) {
    return region.readable && !(anchor >= region.base && anchor - region.base < region.size);
  };
  std::uint64_t total = 0;
  for (const auto& region : image.regions) total += held(region) ? (region.size + kPage - 1) / kPage * kPage : 0;
  // Below the mapped image too, which the kernel has just placed under the array.
  below = std::min(below, reinterpret_cast<std::uint64_t>(image.file));
  std::uint64_t next = ((below & ~(kPage - 1)) - total - 256 * kPage);
  for (const auto& region : image.regions) {
    if (!held(region)) continue;
    void* copy = ::mmap(reinterpret_cast<void*>(next), region.size, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (copy == MAP_FAILED) copy = ::mmap(nullptr, region.size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    next += (region.size + kPage - 1) / kPage * kPage;
    if (copy == MAP_FAILED) fail("out of memory for the other regions");
    std::memcpy(copy, image.file + region.offset, region.size);
  }
  ::munmap(const_cast<std::uint8_t*>(image.file), image.file_size);
}

// Every region of the image at its own address. The kernel joins neighbouring mappings of the
// same kind into one; alternating the protection keeps them apart, as a game's mappings are.
void map_at_own_addresses(const char* path) {
  constexpr std::uint64_t kPage = 4096;
  const Image image = open_image(path);
  bool writable = false;
  for (const auto& region : image.regions) {
    const std::uint64_t length = (region.size + kPage - 1) / kPage * kPage;
    void* at = ::mmap(reinterpret_cast<void*>(region.base), length, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (at == MAP_FAILED || reinterpret_cast<std::uint64_t>(at) != region.base) {
      fail("cannot map the region at " + std::to_string(region.base));
    }
    int protection = PROT_NONE;
    if (region.readable) {
      std::memcpy(at, image.file + region.offset, region.size);
      protection = writable ? PROT_READ | PROT_WRITE : PROT_READ;
      writable = !writable;
    }
    if (::mprotect(at, length, protection) != 0) fail("cannot protect a region");
  }
  ::munmap(const_cast<std::uint8_t*>(image.file), image.file_size);
}

// Memory never written: the kernel backs it with its shared zero page when it is read.
void hold_zero_memory(std::uint64_t mib) {
  if (mib == 0) return;
  if (::mmap(nullptr, mib << 20, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0) == MAP_FAILED) {
    fail("cannot reserve the zero memory");
  }
}

void keep_busy(unsigned threads) {
  for (unsigned t = 0; t < threads; ++t) {
    std::thread([] {
      volatile std::uint64_t spin = 0;
      for (;;) spin = spin + 1;
    }).detach();
  }
}

std::uint64_t number(const char* text) {
  char* end = nullptr;
  const auto value = std::strtoull(text, &end, 0);
  if (end == text || *end != '\0') fail(std::string("not a number: ") + text);
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  // Never outlive the test that started us, and never linger for long in any case: other tests
  // on this machine look for processes of this name too.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  const char* image = nullptr;
  const char* mapped_image = nullptr;
  const char* name = nullptr;
  std::uint64_t zero_mib = 0;
  unsigned busy = 0;
  std::uint64_t anchor = 0;
  std::uint64_t count = 0;
  unsigned lifetime = 300;
  bool with_memory = false;
  for (int i = 1; i < argc; i += 2) {
    const std::string_view option = argv[i];
    if (option == "--with-memory") {
      with_memory = true;
      --i;
      continue;
    }
    if (i + 1 >= argc) fail("missing value for " + std::string(option));
    if (option == "--image") {
      image = argv[i + 1];
    } else if (option == "--anchor") {
      anchor = number(argv[i + 1]);
    } else if (option == "--count") {
      count = number(argv[i + 1]);
    } else if (option == "--map-image") {
      mapped_image = argv[i + 1];
    } else if (option == "--zero-mib") {
      zero_mib = number(argv[i + 1]);
    } else if (option == "--busy") {
      busy = static_cast<unsigned>(number(argv[i + 1]));
    } else if (option == "--name") {
      name = argv[i + 1];
    } else if (option == "--lifetime") {
      lifetime = static_cast<unsigned>(number(argv[i + 1]));
    } else {
      fail("unknown option " + std::string(option));
    }
  }
  ::alarm(lifetime);
  if (name != nullptr) ::prctl(PR_SET_NAME, name);
  if (image != nullptr) {
    const std::uint64_t array = load_players(image, anchor, count);
    if (with_memory) hold_other_memory(image, anchor, array);
  }
  if (mapped_image != nullptr) map_at_own_addresses(mapped_image);
  hold_zero_memory(zero_mib);
  keep_busy(busy);
  std::printf("%d\n", static_cast<int>(::getpid()));
  std::fflush(stdout);
  for (;;) ::pause();
}
