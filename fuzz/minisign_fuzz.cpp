// Signature files and keys as they arrive inside a release document, then checked against the
// same bytes: a damaged signature is a refusal, never a crash.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "update/minisign.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvane::update;
  const std::string_view text{reinterpret_cast<const char*>(data), size};
  const std::span<const std::uint8_t> message{data, size};
  const auto signature = parse_signature(text);
  const auto key = parse_public_key(text);
  if (signature && key) (void)verify(*key, *signature, message);
  if (const auto decoded = parse_signature_base64(text); decoded && key) (void)verify(*key, *decoded, message);
  (void)parse_public_key_base64(text);
  if (const auto plain = decode_base64(text)) {
    if (plain->size() > size) __builtin_trap();
  }
  return 0;
}
