/*
 * Finds a MIME type by comparing the text from the last dot with a fixed list, ignoring ASCII
 * case.
 */
#include <array>
#include <utility>

#include "assets/assets.hpp"

// Kept apart from the rest of the asset code: the embedding tool compiles this file into itself.
namespace quorvane::assets {

std::string_view mime_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kTypes{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".wasm", "application/wasm"},
      {".txt", "text/plain"},
  }};
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a directory: "/v1.2/readme" has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return "application/octet-stream";
  }
  const std::string_view extension = path.substr(dot);
  for (const auto& [ext, type] : kTypes) {
    // Equal lengths keep ".js" from matching the start of ".json" and keep the index below inside
    // both strings.
    if (extension.size() == ext.size()) {
      bool same = true;
      for (std::size_t i = 0; i < ext.size(); ++i) {
        const char c = extension[i];
        // Only the path's letters are folded, so entries in the list must be lower case: ".PNG"
        // matches ".png".
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != ext[i]) same = false;
      }
      if (same) return type;
    }
  }
  return "application/octet-stream";
}

}  // namespace quorvane::assets
