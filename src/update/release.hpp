#pragma once
// The release document the update endpoint answers with.
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::update {

// Larger answers are not release documents; they fail the check instead of filling memory.
inline constexpr std::size_t kMaxReleaseDocument = std::size_t{1} << 20;

struct Release {
  std::string version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::string url;        // the package for this platform
  std::string signature;  // Base64 of its .minisig file
  std::string raw_json;   // the document as received, compact
};

// Reads `version`, `notes`, `pub_date` and the package of `platform` (from `platforms`, or the
// top-level `url` and `signature`). The failure text says what is wrong with the document.
std::expected<Release, std::string> parse_release(std::string_view json, std::string_view platform);

}  // namespace quorvane::update
