/*
 * Checks parsing and ordering together: well-formed strings are compared through their parsed
 * values, and malformed ones must give a false result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "update/version.hpp"

namespace quorvane::update {
namespace {

// Numeric parts must compare as numbers, not text: 0.0.2 comes before 0.0.10 and beta.2 before
// beta.11, while 1.0.0 follows all its pre-releases.
TEST(Version, FollowsSemanticVersionPrecedence) {
  // Each version is lower than the next.
  const std::vector<std::string> ascending{
      "0.0.1",       "0.0.2",        "0.0.10",          "0.1.0",       "0.10.0",       "1.0.0-alpha",
      "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",
      "1.0.0",       "1.0.1",        "1.1.0",           "2.0.0",       "18446744073709551615.0.0"};
  for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
    const auto a = parse_version(ascending[i]);
    const auto b = parse_version(ascending[i + 1]);
    // Ends the test here if either string failed to parse, since the lines below dereference both
    // results.
    ASSERT_TRUE(a && b) << ascending[i] << " / " << ascending[i + 1];
    EXPECT_EQ(compare(*a, *b), std::strong_ordering::less) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_EQ(compare(*b, *a), std::strong_ordering::greater) << ascending[i + 1] << " > " << ascending[i];
    EXPECT_EQ(compare(*a, *a), std::strong_ordering::equal) << ascending[i];
  }
}

TEST(Version, BuildMetadataDoesNotCount) {
  EXPECT_EQ(compare(*parse_version("1.2.3+build.7"), *parse_version("1.2.3")), std::strong_ordering::equal);
}

TEST(Version, RefusesWhatIsNotASemanticVersion) {
  // The last entry exceeds 18446744073709551615, the 64-bit maximum that the ordering test accepts
  // as a major number, so overflow must be refused, not wrapped.
  for (const char* text : {"", "1", "1.0", "1.0.0.0", "01.0.0", "1.00.0", "v1.0.0", "1.0.0-", "1.0.0-01",
                           "1.0.0-a..b", "1.0.0+", "1.0.0-é", "-1.0.0", "1.0.x", "99999999999999999999.0.0"}) {
    EXPECT_FALSE(parse_version(text)) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace quorvane::update
