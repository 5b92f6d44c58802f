#pragma once
// Semantic versions (MAJOR.MINOR.PATCH, optional pre-release and build) and their precedence, so an
// update is offered only when it is really newer.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::update {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> prerelease;  // dot-separated identifiers; empty for a release
};

// Nothing when the text is not a semantic version. Build metadata is accepted and ignored.
std::optional<Version> parse_version(std::string_view text);

// Precedence: numbers first, then a pre-release sorts below its release; identifiers compare
// numerically when both are numeric, numeric below alphanumeric, and a shorter list first.
std::strong_ordering compare(const Version& a, const Version& b);

}  // namespace quorvane::update
