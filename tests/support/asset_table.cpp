/*
 * Compresses test content with Brotli and records it in entries that point into strings the
 * builder keeps, so the builder has to outlive the use of its table.
 */
#include "support/asset_table.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <cstdint>

namespace quorvane::testing {

AssetTableBuilder& AssetTableBuilder::add(std::string path, std::string content) {
  std::string packed(BrotliEncoderMaxCompressedSize(content.size()) + 16, '\0');
  // Passed in as the room in packed, and set by the encoder to the bytes written.
  std::size_t size = packed.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, content.size(),
                                    reinterpret_cast<const std::uint8_t*>(content.data()), &size,
                                    reinterpret_cast<std::uint8_t*>(packed.data())));
  packed.resize(size);
  // A deque does not move its elements on push_back, so the references and pointers taken here
  // survive later calls.
  storage_.push_back(std::move(path));
  const std::string& stored_path = storage_.back();
  storage_.push_back(std::move(packed));
  const std::string& stored_bytes = storage_.back();
  entries_.push_back({stored_path, assets::mime_type_for(stored_path),
                      reinterpret_cast<const unsigned char*>(stored_bytes.data()), stored_bytes.size(), content.size()});
  return *this;
}

}  // namespace quorvane::testing
