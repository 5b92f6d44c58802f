/*
 * Checks how a release document is turned into the version, notes, date, package address and
 * signature for one platform. The documents are written inline and passed to parse_release with
 * the platform's name, so no server or file is needed. Valid documents are compared field by
 * field, invalid ones by the reason in their error.
 */
#include <gtest/gtest.h>

#include <string>

#include "update/release.hpp"

namespace quorvane::update {
namespace {

// Two platforms are listed with different values, so taking the wrong entry would show in the
// address and the signature.
TEST(ReleaseDocument, ReadsThePackageForThisPlatform) {
  const auto release = parse_release(R"({"version":"0.2.0","notes":"Faster reads","pub_date":"2026-12-01T10:00:00Z",
    "platforms":{"windows-x86_64":{"url":"https://h/w.msi","signature":"U0lH"},
                 "linux-x86_64":{"url":"https://h/l.tar.gz","signature":"TElO"}}})",
                                     "linux-x86_64");
  ASSERT_TRUE(release) << release.error();
  EXPECT_EQ(release->version, "0.2.0");
  EXPECT_EQ(release->notes, "Faster reads");
  EXPECT_EQ(release->pub_date, "2026-12-01T10:00:00Z");
  EXPECT_EQ(release->url, "https://h/l.tar.gz");
  EXPECT_EQ(release->signature, "TElO");
  // The input begins with version, yet raw_json begins with notes: it is written anew from the
  // parsed document, not copied from the input.
  EXPECT_TRUE(release->raw_json.starts_with(R"({"notes":"Faster reads")")) << release->raw_json;
}

// A null notes and a missing pub_date both come out as empty optionals, and a package at the top
// level serves when there is no platforms object.
TEST(ReleaseDocument, AcceptsATopLevelPackageAndAbsentNotes) {
  const auto release = parse_release(R"({"version":"1.0.0","notes":null,"url":"https://h/p","signature":"c2ln"})",
                                     "linux-x86_64");
  ASSERT_TRUE(release) << release.error();
  EXPECT_FALSE(release->notes);
  EXPECT_FALSE(release->pub_date);
  EXPECT_EQ(release->url, "https://h/p");
}

TEST(ReleaseDocument, RefusesInvalidDocumentsSayingWhy) {
  struct Case {
    std::string json;
    const char* says;
  };
  // Each document has one fault, so the expected words name the cause. The last one would be valid
  // but for its size: the padding alone is kMaxReleaseDocument characters, and the rest pushes it
  // over.
  const std::vector<Case> cases{
      {"not json", "not JSON"},
      {"[1,2]", "not a JSON object"},
      {R"({"url":"https://h/p","signature":"c2ln"})", "`version` is missing"},
      {R"({"version":"2","url":"https://h/p","signature":"c2ln"})", "not a semantic version"},
      {R"({"version":"1.0.0","notes":5,"url":"https://h/p","signature":"c2ln"})", "`notes` is not a text"},
      {R"({"version":"1.0.0","signature":"c2ln"})", "`url` is missing"},
      {R"({"version":"1.0.0","url":"https://h/p"})", "`signature` is missing"},
      {R"({"version":"1.0.0","platforms":{"windows-x86_64":{"url":"u","signature":"s"}}})",
       "no package for linux-x86_64"},
      {R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":"u"}}})", "`signature` is missing for linux-x86_64"},
      {R"({"version":"1.0.0","platforms":[]})", "`platforms` is not an object"},
      {R"({"version":"1.0.0","url":"https://h/p","signature":"c2ln","pad":")" + std::string(kMaxReleaseDocument, 'x') +
           "\"}",
       "larger than 1 MiB"},
  };
  for (const auto& c : cases) {
    const auto release = parse_release(c.json, "linux-x86_64");
    // Cut to 80 characters so that a failure on the oversized document does not flood the log.
    ASSERT_FALSE(release) << c.json.substr(0, 80);
    EXPECT_TRUE(release.error().starts_with("The release document is invalid: ")) << release.error();
    EXPECT_NE(release.error().find(c.says), std::string::npos) << release.error();
  }
}

}  // namespace
}  // namespace quorvane::update
