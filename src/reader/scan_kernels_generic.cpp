// Processors without vector forms of the search kernels: the plain forms stand in.
#include "reader/scan_kernels.hpp"

namespace quorvane::reader::kernels {

bool have_vector_forms() { return false; }
std::size_t find_signature_vector(Bytes bytes, std::size_t from, const Signature& signature) {
  return find_signature_plain(bytes, from, signature);
}
std::size_t find_anchor_shape_vector(Bytes bytes, std::size_t from) { return find_anchor_shape_plain(bytes, from); }
bool have_wide_forms() { return false; }
std::size_t find_signature_wide(Bytes bytes, std::size_t from, const Signature& signature) {
  return find_signature_plain(bytes, from, signature);
}
std::size_t find_anchor_shape_wide(Bytes bytes, std::size_t from) { return find_anchor_shape_plain(bytes, from); }

}  // namespace quorvane::reader::kernels
