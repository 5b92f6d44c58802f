// The vector forms of the search kernels on x86-64: AVX2, used when the processor has it.
#include <immintrin.h>

#include <cstring>

#include "reader/scan.hpp"
#include "reader/scan_kernels.hpp"

namespace quorvane::reader::kernels {

namespace {

__attribute__((target("avx2"))) __m256i load32(const std::uint8_t* p) {
  __m256i v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Bit i set where byte i of the block equals the byte every lane of byte holds.
__attribute__((target("avx2"))) std::uint32_t matches(__m256i block, __m256i byte) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(block, byte)));
}

// Bit i set where the byte k places after offset i matched, for the offsets of one block: here
// holds the block's own matches and next those of the block after it (k is below the width).
template <class Mask>
Mask shifted_bits(Mask here, Mask next, std::size_t k) {
  constexpr std::size_t kWidth = 8 * sizeof(Mask);
  return k == 0 ? here : static_cast<Mask>((here >> k) | (next << (kWidth - k)));
}

}  // namespace

bool have_vector_forms() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}

// Compares two telling signature bytes at 32 offsets at once; only offsets where both agree are
// compared in full. Each 32 bytes are loaded once: the masks of two blocks side by side, shifted
// by each byte's place in the signature, give the offsets where both agree. Loading at the two
// places instead would touch every cache line twice, and the search is bound by how fast the
// buffer's bytes come in.
__attribute__((target("avx2"))) std::size_t find_signature_vector(Bytes bytes, std::size_t from, const Signature& signature) {
  const std::uint8_t* p = bytes.data();
  const std::size_t n = bytes.size();
  const SignatureProbe probe = probe_of(signature);
  const __m256i first = _mm256_set1_epi8(static_cast<char>(signature[probe.first]));
  const __m256i second = _mm256_set1_epi8(static_cast<char>(signature[probe.second]));
  std::size_t j = from;
  if (j + 64 <= n) {
    std::uint32_t first_here = matches(load32(p + j), first);
    std::uint32_t second_here = matches(load32(p + j), second);
    for (; j + 64 <= n; j += 32) {
      const __m256i block = load32(p + j + 32);
      const std::uint32_t first_next = matches(block, first);
      const std::uint32_t second_next = matches(block, second);
      for (std::uint32_t mask = shifted_bits(first_here, first_next, probe.first) &
                                shifted_bits(second_here, second_next, probe.second);
           mask != 0; mask &= mask - 1) {
        const std::size_t at = j + static_cast<std::size_t>(__builtin_ctz(mask));
        if (std::memcmp(p + at, signature.data(), signature.size()) == 0) return at;
      }
      first_here = first_next;
      second_here = second_next;
    }
  }
  return find_signature_plain(bytes, j, signature);
}

// Eight positions per step. Signed comparisons suffice: every accepted value is below 2^31, and
// words with the top bit set compare as negative and fail the lower bound.
__attribute__((target("avx2"))) std::size_t find_anchor_shape_vector(Bytes bytes, std::size_t from) {
  const std::uint8_t* p = bytes.data();
  const std::size_t n = bytes.size();
  const __m256i zero = _mm256_setzero_si256();
  const __m256i index_limit = _mm256_set1_epi32(static_cast<int>(kMaxRecordIndex + 1));
  const __m256i uid_limit = _mm256_set1_epi32(static_cast<int>(kMaxUid + 1));
  std::size_t i = from;
  for (; i + 8 + 32 <= n; i += 32) {
    const __m256i x = load32(p + i);
    const __m256i y = load32(p + i + 4);
    __m256i ok = _mm256_cmpeq_epi32(y, load32(p + i + 8));
    ok = _mm256_and_si256(ok, _mm256_cmpgt_epi32(y, zero));
    ok = _mm256_and_si256(ok, _mm256_cmpgt_epi32(uid_limit, y));
    ok = _mm256_and_si256(ok, _mm256_cmpgt_epi32(x, zero));
    ok = _mm256_and_si256(ok, _mm256_cmpgt_epi32(index_limit, x));
    const auto mask = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(ok)));
    if (mask != 0) return i + 4 * static_cast<std::size_t>(__builtin_ctz(mask));
  }
  return find_anchor_shape_plain(bytes, i);
}

// AVX-512: a search of gigabytes spends most of its own time in these loops, and comparisons that
// give masks directly need about half the instructions per byte of the forms above.
bool have_wide_forms() {
  static const bool yes = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return yes;
}

// Each 64 bytes are loaded once and compared with both telling bytes; the masks of two blocks
// side by side, shifted by each byte's place in the signature, give the offsets where both agree.
// Loading at the two places instead would touch every cache line twice, and the search is bound
// by how fast the buffer's bytes come in.
__attribute__((target("avx512f,avx512bw"))) std::size_t find_signature_wide(Bytes bytes, std::size_t from, const Signature& signature) {
  const std::uint8_t* p = bytes.data();
  const std::size_t n = bytes.size();
  const SignatureProbe probe = probe_of(signature);
  const __m512i first = _mm512_set1_epi8(static_cast<char>(signature[probe.first]));
  const __m512i second = _mm512_set1_epi8(static_cast<char>(signature[probe.second]));
  std::size_t j = from;
  if (j + 128 <= n) {
    __m512i block = _mm512_loadu_si512(p + j);
    std::uint64_t first_here = _mm512_cmpeq_epi8_mask(block, first);
    std::uint64_t second_here = _mm512_cmpeq_epi8_mask(block, second);
    for (; j + 128 <= n; j += 64) {
      block = _mm512_loadu_si512(p + j + 64);
      const std::uint64_t first_next = _mm512_cmpeq_epi8_mask(block, first);
      const std::uint64_t second_next = _mm512_cmpeq_epi8_mask(block, second);
      for (std::uint64_t mask = shifted_bits(first_here, first_next, probe.first) &
                                shifted_bits(second_here, second_next, probe.second);
           mask != 0; mask &= mask - 1) {
        const std::size_t at = j + static_cast<std::size_t>(__builtin_ctzll(mask));
        if (std::memcmp(p + at, signature.data(), signature.size()) == 0) return at;
      }
      first_here = first_next;
      second_here = second_next;
    }
  }
  return find_signature_vector(bytes, j, signature);
}

__attribute__((target("avx512f,avx512bw"))) std::size_t find_anchor_shape_wide(Bytes bytes, std::size_t from) {
  const std::uint8_t* p = bytes.data();
  const std::size_t n = bytes.size();
  const __m512i zero = _mm512_setzero_si512();
  const __m512i index_limit = _mm512_set1_epi32(static_cast<int>(kMaxRecordIndex + 1));
  const __m512i uid_limit = _mm512_set1_epi32(static_cast<int>(kMaxUid + 1));
  std::size_t i = from;
  for (; i + 8 + 64 <= n; i += 64) {
    const __m512i x = _mm512_loadu_si512(p + i);
    const __m512i y = _mm512_loadu_si512(p + i + 4);
    __mmask16 ok = _mm512_cmpeq_epi32_mask(y, _mm512_loadu_si512(p + i + 8));
    ok = _mm512_mask_cmpgt_epi32_mask(ok, y, zero);
    ok = _mm512_mask_cmpgt_epi32_mask(ok, uid_limit, y);
    ok = _mm512_mask_cmpgt_epi32_mask(ok, x, zero);
    ok = _mm512_mask_cmpgt_epi32_mask(ok, index_limit, x);
    if (ok != 0) return i + 4 * static_cast<std::size_t>(__builtin_ctz(ok));
  }
  return find_anchor_shape_vector(bytes, i);
}
}  // namespace quorvane::reader::kernels
