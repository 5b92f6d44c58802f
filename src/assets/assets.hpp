#pragma once
// The front end's built files, stored in the program Brotli-compressed under their request paths.
#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace quorvane::assets {

struct EmbeddedAsset {
  std::string_view path;  // request path with a leading slash, e.g. "/assets/index-abc.js"
  std::string_view mime;
  const unsigned char* data = nullptr;  // Brotli stream
  std::size_t compressed_size = 0;
  std::size_t size = 0;  // decompressed
};

using AssetTable = std::span<const EmbeddedAsset>;

// The table generated from the front-end build (linked from quorvane_assets). Empty when the front
// end was not built; requests then get the built-in "not built" page.
AssetTable embedded_asset_table();

struct ServedAsset {
  std::string path;  // the table entry that answered, or empty for the built-in page
  std::string mime;
  std::string body;
};

// MIME type by file extension; "application/octet-stream" when unknown.
std::string_view mime_type_for(std::string_view path);

// The request path without query or fragment, percent-escapes decoded, with a leading slash.
std::string normalise_request_path(std::string_view target);

// The entry that answers a request path: the path itself, else path + ".html", else
// path + "/index.html", else "/index.html" (each fallback logged at debug level). Nothing only when
// the table has no "/index.html" either.
const EmbeddedAsset* find_asset(AssetTable table, std::string_view request_path);

// Answers a request decompressed. A missing asset never fails; the only failure is an entry whose
// bytes do not decompress to its recorded size.
std::expected<ServedAsset, std::string> serve_asset(AssetTable table, std::string_view request_path);

}  // namespace quorvane::assets
