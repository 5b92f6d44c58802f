/*
 * Sends each search to the widest form the processor runs, and holds the plain scans, which also
 * finish the tail too short for a vector step.
 */
#include "reader/scan_kernels.hpp"

#include <cstring>

#include "reader/le.hpp"
#include "reader/scan.hpp"

namespace quorvane::reader::kernels {

std::size_t find_signature_plain(Bytes bytes, std::size_t from, const Signature& signature) {
  const std::uint8_t* p = bytes.data();
  const std::size_t n = bytes.size();
  for (std::size_t j = from; j + signature.size() <= n; ++j) {
    // Looks only at offsets where a whole signature still fits, so the memcmp below stays inside
    // the buffer: with n = 20 and j = 0 that is 20 - 12 + 1 = 9 bytes, offsets 0 to 8.
    const void* hit = std::memchr(p + j, signature[0], n - signature.size() + 1 - j);
    if (hit == nullptr) break;
    j = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - p);
    if (std::memcmp(p + j, signature.data(), signature.size()) == 0) return j;
  }
  return kNotFound;
}

std::size_t find_anchor_shape_plain(Bytes bytes, std::size_t from) {
  // The 4-byte steps count from the given offset, not from an aligned address, so the caller's
  // choice of from decides which words are seen.
  for (std::size_t i = from; i + 12 <= bytes.size(); i += 4) {
    if (is_anchor_shape(load_le<std::uint32_t>(bytes, i), load_le<std::uint32_t>(bytes, i + 4), load_le<std::uint32_t>(bytes, i + 8))) {
      return i;
    }
  }
  return kNotFound;
}

std::size_t find_signature(Bytes bytes, std::size_t from, const Signature& signature) {
  if (have_wide_forms()) return find_signature_wide(bytes, from, signature);
  return have_vector_forms() ? find_signature_vector(bytes, from, signature) : find_signature_plain(bytes, from, signature);
}

std::size_t find_anchor_shape(Bytes bytes, std::size_t from) {
  if (have_wide_forms()) return find_anchor_shape_wide(bytes, from);
  return have_vector_forms() ? find_anchor_shape_vector(bytes, from) : find_anchor_shape_plain(bytes, from);
}

}  // namespace quorvane::reader::kernels
