// A stand-in for the game on Windows, built as fm.exe. It lays the regions of a memory image out
// in its own address space at the image's addresses (readable ones committed read-write with the
// image's bytes, unreadable ones committed with no access), so a read of this process sees what a
// read of the image sees. The image is read straight from the documented file layout through a
// file view that is closed again before the pid is printed: the only player array left in this
// process is the one at the image's addresses.
//
//   fm.exe [--image FILE] [--lifetime SECONDS]
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "fm.exe (test stand-in): %s (error %lu)\n", message.c_str(), ::GetLastError());
  std::exit(2);
}

std::uint64_t load(const std::uint8_t* at, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint64_t>(at[i]) << (8 * i);
  return value;
}

std::vector<std::uint8_t> read_exactly(HANDLE file, std::uint64_t length) {
  std::vector<std::uint8_t> bytes(length);
  DWORD got = 0;
  if (!::ReadFile(file, bytes.data(), static_cast<DWORD>(length), &got, nullptr) || got != length) {
    fail("the image is too short");
  }
  return bytes;
}

void lay_out_image(const char* path) {
  const HANDLE file = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) fail(std::string("cannot open ") + path);
  LARGE_INTEGER size{};
  ::GetFileSizeEx(file, &size);
  const auto file_size = static_cast<std::uint64_t>(size.QuadPart);
  const auto header = read_exactly(file, 32);
  if (std::memcmp(header.data(), "QVMEMIMG", 8) != 0 || load(header.data() + 8, 4) != 1) fail("not a version 1 image");
  const auto count = load(header.data() + 12, 4);
  if (32 + count * 32 > file_size) fail("region table past the end");
  const auto table = read_exactly(file, count * 32);

  struct Entry {
    std::uint64_t base, length, offset;
    bool readable;
  };
  std::vector<Entry> entries;
  std::uint64_t lowest = UINT64_MAX, highest = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    const auto* entry = table.data() + i * 32;
    const Entry e{load(entry, 8), load(entry + 8, 8), load(entry + 16, 8), (load(entry + 24, 8) & 1) == 0};
    if (e.readable && e.offset + e.length > file_size) fail("region data past the end");
    lowest = std::min(lowest, e.base);
    highest = std::max(highest, e.base + e.length);
    entries.push_back(e);
  }
  if (entries.empty()) return;
  // Address space is reserved in 64 KiB steps but committed page by page: one reservation over
  // all regions, made before anything else (the file view) can land there, then each region
  // committed at its own address.
  constexpr std::uint64_t kGranularity = 0x10000;
  const std::uint64_t start = lowest / kGranularity * kGranularity;
  if (::VirtualAlloc(reinterpret_cast<void*>(start), highest - start, MEM_RESERVE, PAGE_NOACCESS) == nullptr) {
    fail("the image's addresses are taken here");
  }
  const HANDLE mapping = ::CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr) fail("cannot map the image");
  const auto* bytes = static_cast<const std::uint8_t*>(::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
  if (bytes == nullptr) fail("cannot map the image");
  for (const auto& e : entries) {
    void* at = ::VirtualAlloc(reinterpret_cast<void*>(e.base), e.length, MEM_COMMIT,
                              e.readable ? PAGE_READWRITE : PAGE_NOACCESS);
    if (at != reinterpret_cast<void*>(e.base)) fail("cannot commit the image's region at " + std::to_string(e.base));
    if (e.readable) std::memcpy(at, bytes + e.offset, e.length);
  }
  ::UnmapViewOfFile(bytes);
  ::CloseHandle(mapping);
  ::CloseHandle(file);
}

}  // namespace

int main(int argc, char** argv) {
  const char* image = nullptr;
  unsigned long lifetime = 300;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view option = argv[i];
    if (option == "--image") {
      image = argv[i + 1];
    } else if (option == "--lifetime") {
      lifetime = std::strtoul(argv[i + 1], nullptr, 10);
    } else {
      fail("unknown option " + std::string(option));
    }
  }
  if (image != nullptr) lay_out_image(image);
  std::printf("%lu\n", ::GetCurrentProcessId());
  std::fflush(stdout);
  // Never linger for long: other tests look for processes of this name too.
  ::Sleep(lifetime * 1000);
  return 0;
}
