#include "reader/scan_kernels.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "fixtures/element_builder.hpp"

namespace quorvane::reader::kernels {
namespace {

// Buffers of the kinds a game's memory is full of, with signatures and anchors planted near the
// start, across the vector width and in the last bytes, where the plain form takes over.
std::vector<std::vector<std::uint8_t>> haystacks() {
  std::mt19937 random(26);
  std::vector<std::vector<std::uint8_t>> out;
  for (const int fill : {0x00, 0xFF, 0x01, -1}) {
    std::vector<std::uint8_t> bytes(301);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(fill < 0 ? random() : static_cast<unsigned>(fill));
    out.push_back(bytes);
  }
  return out;
}

const Signature kSignature{0x3E, 0x30, 0x00, 0x00, 0x69, 0x3D, 0xBD, 0x01, 0x69, 0x3D, 0xBD, 0x01};

// The forms held against the plain one, each where this processor runs it.
struct Form {
  const char* name;
  bool available;
  std::size_t (*signature)(Bytes, std::size_t, const Signature&);
  std::size_t (*anchor)(Bytes, std::size_t);
};
std::vector<Form> forms() {
  return {{"vector", have_vector_forms(), find_signature_vector, find_anchor_shape_vector},
          {"wide", have_wide_forms(), find_signature_wide, find_anchor_shape_wide}};
}

TEST(ScanKernels, VectorAndPlainFormsFindTheSameSignature) {
  if (!have_vector_forms()) GTEST_SKIP() << "no vector forms on this processor";
  // The vector forms test two telling bytes first; these signatures put them in different places
  // (or leave nothing telling at all).
  const Signature signatures[] = {kSignature,
                                  {0x01, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00},
                                  {0xC7, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x9A},
                                  {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};
  for (const Signature& signature : signatures) {
    const SignatureProbe probe = probe_of(signature);
    ASSERT_NE(probe.first, probe.second);
    ASSERT_LT(std::max(probe.first, probe.second), signature.size());
    // A byte the vector forms compare only in full.
    std::size_t other = 0;
    while (other == probe.first || other == probe.second) ++other;
    for (const Form& form : forms()) {
      if (!form.available) continue;
      SCOPED_TRACE(form.name);
      for (auto bytes : haystacks()) {
        for (const std::size_t at : {0u, 5u, 31u, 32u, 33u, 58u, 62u, 120u, 150u, 270u, 288u, 289u}) {
          auto planted = bytes;
          std::copy(signature.begin(), signature.end(), planted.begin() + static_cast<std::ptrdiff_t>(at));
          // A near miss just before: the two telling bytes right, another one wrong.
          if (at >= 20) {
            std::copy(signature.begin(), signature.end(), planted.begin() + static_cast<std::ptrdiff_t>(at - 17));
            planted[at - 17 + other] ^= 0x40;
          }
          for (std::size_t from = 0; from <= planted.size(); ++from) {
            ASSERT_EQ(form.signature(planted, from, signature), find_signature_plain(planted, from, signature))
                << "planted at " << at << ", from " << from;
          }
          if (signature != signatures[3]) {
            EXPECT_EQ(find_signature(planted, 0, signature), at);
          }
        }
      }
    }
  }
}

TEST(ScanKernels, VectorAndPlainFormsFindTheSameAnchors) {
  if (!have_vector_forms()) GTEST_SKIP() << "no vector forms on this processor";
  struct Anchor {
    std::uint32_t index, uid, again;
  };
  // Shapes on and just past every bound; only the first three of each row are anchors.
  const Anchor anchors[] = {{1, 1, 1},          {70000, 0x0FFF'FFFF, 0x0FFF'FFFF}, {12350, 29179241, 29179241},
                            {0, 5, 5},          {70001, 5, 5},                     {5, 0, 0},
                            {5, 0x1000'0000, 0x1000'0000}, {5, 6, 7},              {0xFFFF'FFFF, 5, 5}};
  for (const Form& form : forms()) {
    if (!form.available) continue;
    SCOPED_TRACE(form.name);
    for (auto bytes : haystacks()) {
      for (const Anchor& a : anchors) {
        for (const std::size_t at : {0u, 4u, 28u, 32u, 36u, 260u, 284u, 288u}) {
          auto planted = bytes;
          fixtures::put_u32(planted, at, a.index);
          fixtures::put_u32(planted, at + 4, a.uid);
          fixtures::put_u32(planted, at + 8, a.again);
          for (std::size_t from = at % 4; from <= planted.size(); from += 4) {
            ASSERT_EQ(form.anchor(planted, from), find_anchor_shape_plain(planted, from))
                << a.index << "/" << a.uid << "/" << a.again << " at " << at << ", from " << from;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace quorvane::reader::kernels
