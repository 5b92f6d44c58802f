#pragma once
// A front-end table made in a test, laid out as the generator lays out the real one: each file
// Brotli-compressed under its request path.
#include <deque>
#include <string>
#include <vector>

#include "assets/assets.hpp"

namespace quorvane::testing {

class AssetTableBuilder {
 public:
  AssetTableBuilder& add(std::string path, std::string content);
  assets::AssetTable table() const { return entries_; }

 private:
  std::deque<std::string> storage_;
  std::vector<assets::EmbeddedAsset> entries_;
};

}  // namespace quorvane::testing
