/*
 * Turns a request target into a file from the compressed table. A target is first normalised, then
 * find_asset walks a chain of fallbacks ending at the index page, and serve_asset unpacks the
 * chosen entry into a fresh string. The table is only read, and returned pointers refer to its
 * entries, so they last no longer than the table's storage.
 */
#include "assets/assets.hpp"

#include <brotli/decode.h>

#include <cstdint>

#include "base/log.hpp"

namespace quorvane::assets {
namespace {

constexpr std::string_view kIndexPath = "/index.html";

// Shown when the program was built without the front end (a C++-only build), so the window and the
// loopback page say what is missing instead of showing nothing.
constexpr std::string_view kNotBuiltPage =
    "<!doctype html><html lang=\"en-GB\"><head><meta charset=\"UTF-8\"><title>Quorvane</title></head>"
    "<body style=\"background:#0B0F16;color:#E6E9EF;font-family:system-ui,sans-serif;padding:32px\">"
    "<h1>Quorvane</h1><p>The front end was not built into this program. Run <code>make build</code> "
    "(it builds the front end before the back end) and start Quorvane again.</p></body></html>";

// Compares byte for byte, so case matters; with duplicate paths the first entry wins.
const EmbeddedAsset* lookup(AssetTable table, std::string_view path) {
  for (const EmbeddedAsset& asset : table) {
    if (asset.path == path) return &asset;
  }
  return nullptr;
}

// Returns -1 for a character that is no hex digit, which the caller uses to leave a malformed
// escape as written.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string normalise_request_path(std::string_view target) {
  // The cut comes before decoding, so an escaped "%3F" stays in the path as a question mark
  // instead of starting a query.
  const std::size_t end = target.find_first_of("?#");
  if (end != std::string_view::npos) target = target.substr(0, end);
  std::string path;
  path.reserve(target.size() + 1);
  if (target.empty() || target.front() != '/') path.push_back('/');
  for (std::size_t i = 0; i < target.size(); ++i) {
    // Both digits must lie inside the target. Decoding is a single pass: "%2541" gives "%41", not
    // "A", and "%zz" or a trailing "%4" is copied unchanged.
    if (target[i] == '%' && i + 2 < target.size()) {
      const int high = hex_value(target[i + 1]);
      const int low = hex_value(target[i + 2]);
      if (high >= 0 && low >= 0) {
        path.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    path.push_back(target[i]);
  }
  return path;
}

const EmbeddedAsset* find_asset(AssetTable table, std::string_view request_path) {
  if (const EmbeddedAsset* exact = lookup(table, request_path)) return exact;

  std::string candidate{request_path};
  candidate += ".html";
  if (const EmbeddedAsset* asset = lookup(table, candidate)) {
    base::log_debug("asset " + std::string{request_path} + " not found, serving " + candidate);
    return asset;
  }

  // A directory path may come with or without its closing slash.
  std::string_view directory = request_path;
  while (!directory.empty() && directory.back() == '/') directory.remove_suffix(1);
  // For "/" the stripped directory is empty and the candidate is "/index.html"; "/docs" and
  // "/docs/" both give "/docs/index.html".
  candidate.assign(directory);
  candidate += kIndexPath;
  if (const EmbeddedAsset* asset = lookup(table, candidate)) {
    base::log_debug("asset " + std::string{request_path} + " not found, serving " + candidate);
    return asset;
  }

  base::log_debug("asset " + std::string{request_path} + " not found, serving the page " + std::string{kIndexPath});
  return lookup(table, kIndexPath);
}

std::expected<ServedAsset, std::string> serve_asset(AssetTable table, std::string_view request_path) {
  const EmbeddedAsset* asset = find_asset(table, request_path);
  if (!asset) return ServedAsset{"", "text/html", std::string{kNotBuiltPage}};

  ServedAsset served{std::string{asset->path}, std::string{asset->mime}, std::string(asset->size, '\0')};
  // Goes in as the room in the body and comes back as the bytes written. A stream too long for
  // that room makes the decoder fail; one that ends early is caught by the size comparison.
  std::size_t decoded_size = served.body.size();
  const BrotliDecoderResult result = BrotliDecoderDecompress(
      asset->compressed_size, asset->data, &decoded_size, reinterpret_cast<std::uint8_t*>(served.body.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != asset->size) {
    return std::unexpected("the embedded file " + std::string{asset->path} + " is damaged and cannot be unpacked");
  }
  return served;
}

}  // namespace quorvane::assets
