// The update endpoint's answer: whatever a network or a broken server delivers.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "update/release.hpp"
#include "update/version.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvane::update;
  const std::string_view text{reinterpret_cast<const char*>(data), size};
  if (const auto release = parse_release(text, "linux-x86_64")) (void)parse_version(release->version);
  (void)parse_version(text);
  return 0;
}
