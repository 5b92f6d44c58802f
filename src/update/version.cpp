/*
 * Reads version text into three numbers and a list of pre-release identifiers, and orders two such
 * values. parse_version cuts the text from the right: build metadata, then pre-release, then the
 * three numbers. compare relies on what parse_version refuses, above all numeric identifiers with
 * leading zeros, so a Version filled in by other means must keep to the same rules.
 */
#include "update/version.hpp"

#include <algorithm>
#include <charconv>

namespace quorvane::update {

namespace {

// The empty test is needed because std::all_of is true for an empty range.
bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool identifier_ok(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// Takes "0" but not "01" or an empty part. A value beyond 64 bits, such as 18446744073709551616,
// makes from_chars report an error and is refused, not wrapped.
std::optional<std::uint64_t> number(std::string_view s) {
  if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// Keeps empty parts, so "1..2" gives "1", "" and "2", and the callers can refuse them. The parts
// are views into s and must not outlive its text.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const auto at = s.find(sep, start);
    parts.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
  // Cut off first, since metadata may contain hyphens: in "1.2.3+a-b" the search for a dash would
  // otherwise find a pre-release.
  if (const auto plus = text.find('+'); plus != std::string_view::npos) {
    for (const auto id : split(text.substr(plus + 1), '.')) {
      if (!identifier_ok(id)) return std::nullopt;
    }
    text = text.substr(0, plus);
  }
  std::string_view pre;
  // Tells "1.2.3-", refused for its empty identifier, from "1.2.3", which has no pre-release.
  bool has_pre = false;
  // The first hyphen ends the numbers; later ones belong to the identifiers, so "1.0.0-x-y" has
  // the single identifier "x-y".
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    pre = text.substr(dash + 1);
    text = text.substr(0, dash);
    has_pre = true;
  }
  const auto core = split(text, '.');
  if (core.size() != 3) return std::nullopt;
  Version v;
  const auto major = number(core[0]);
  const auto minor = number(core[1]);
  const auto patch = number(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;
  if (has_pre) {
    for (const auto id : split(pre, '.')) {
      // "rc.01" is refused, while "0" and "01a" pass. Identifiers stay text, so a long run of
      // digits cannot overflow.
      if (!identifier_ok(id) || (all_digits(id) && id.size() > 1 && id[0] == '0')) return std::nullopt;
      v.prerelease.emplace_back(id);
    }
  }
  return v;
}

std::strong_ordering compare(const Version& a, const Version& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  // At least one side is a plain release here: 1.0.0 against 1.0.0-rc is greater, the reverse is
  // less, and two releases are equal.
  if (a.prerelease.empty() || b.prerelease.empty()) {
    return b.prerelease.size() == 0 ? (a.prerelease.empty() ? std::strong_ordering::equal : std::strong_ordering::less)
                                    : std::strong_ordering::greater;
  }
  const auto n = std::min(a.prerelease.size(), b.prerelease.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto& x = a.prerelease[i];
    const auto& y = b.prerelease[i];
    const bool xn = all_digits(x);
    const bool yn = all_digits(y);
    // Digits are compared as text, whatever their length: "9" is below "10" by size, and "10"
    // below "11" by content.
    if (xn && yn) {
      if (auto c = x.size() <=> y.size(); c != 0) return c;  // no leading zeros: longer is larger
      if (auto c = x.compare(y) <=> 0; c != 0) return c;
    } else if (xn != yn) {
      return xn ? std::strong_ordering::less : std::strong_ordering::greater;
    } else if (auto c = x.compare(y) <=> 0; c != 0) {
      return c;
    }
  }
  // Reached when the shared identifiers are all equal: "alpha" against "alpha.1" compares 1 with 2
  // and is less.
  return a.prerelease.size() <=> b.prerelease.size();
}

}  // namespace quorvane::update
