// Steam's libraryfolders.vdf is a file on the user's disk, written by Steam or by anyone.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "steam/installation.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto libraries = quorvane::steam::parse_library_folders({reinterpret_cast<const char*>(data), size});
  for (const auto& library : libraries) {
    if (library.empty()) __builtin_trap();
  }
  return 0;
}
