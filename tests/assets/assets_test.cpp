/*
 * Tests how a request path turns into a served asset: the path is normalised, matched against a
 * table with fallbacks, and the entry's bytes are unpacked and given a MIME type. Lookup cases run
 * against the small table from front_end(), while the last test compares the table compiled into
 * the program with the front-end build on disk. A result carries either an asset or an error text,
 * so success is asserted before the asset is looked at.
 */
#include "assets/assets.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/asset_table.hpp"

namespace quorvane::assets {
namespace {

using Table = testing::AssetTableBuilder;

// One page can be reached by adding ".html" and another by adding "/index.html", but no name has
// both, so the order in which the two are tried is not covered.
Table front_end() {
  Table table;
  table.add("/index.html", "<!doctype html><div id=root></div>")
      .add("/assets/index-3f9a.js", "console.log(1)")
      .add("/assets/index-77aa.css", "body{}")
      .add("/about.html", "about page")
      .add("/docs/index.html", "docs page")
      .add("/favicon.svg", "<svg/>");
  return table;
}

// "/docs" has neither an entry of its own nor a "/docs.html", so "/docs/index.html" answers it.
// Unknown paths succeed with the root page, even for a script, so served_path is what tells a real
// match from the fallback.
TEST(AssetResolution, AnswersEachRequestFromTheTableDecompressed) {
  const Table table = front_end();
  struct Case {
    const char* request;
    const char* served_path;
    const char* body;
    const char* mime;
  };
  const Case cases[] = {
      {"/assets/index-3f9a.js", "/assets/index-3f9a.js", "console.log(1)", "text/javascript"},
      {"/assets/index-77aa.css", "/assets/index-77aa.css", "body{}", "text/css"},
      {"/favicon.svg", "/favicon.svg", "<svg/>", "image/svg+xml"},
      {"/about", "/about.html", "about page", "text/html"},                        // + ".html"
      {"/docs", "/docs/index.html", "docs page", "text/html"},                    // + "/index.html"
      {"/docs/", "/docs/index.html", "docs page", "text/html"},                   // directory path
      {"/", "/index.html", "<!doctype html><div id=root></div>", "text/html"},    // the root
      {"/assets/index-0000.js", "/index.html", "<!doctype html><div id=root></div>", "text/html"},  // unknown script
      {"/players/1234/profile", "/index.html", "<!doctype html><div id=root></div>", "text/html"},  // deep route
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    const auto served = serve_asset(table.table(), c.request);
    ASSERT_TRUE(served.has_value());
    EXPECT_EQ(served->path, c.served_path);
    EXPECT_EQ(served->body, c.body);
    EXPECT_EQ(served->mime, c.mime);
  }
}

// A missing leading slash is added. An escape is decoded only when two hex digits follow the
// percent sign: "%20" becomes a space, while "%zz" and the cut-off "%4" stay as written.
TEST(AssetResolution, RequestTargetsLoseQueryAndFragmentAndGetEscapesDecoded) {
  EXPECT_EQ(normalise_request_path("/?token=abc"), "/");
  EXPECT_EQ(normalise_request_path("/assets/a%20b.js?x#y"), "/assets/a b.js");
  EXPECT_EQ(normalise_request_path("index.html"), "/index.html");
  EXPECT_EQ(normalise_request_path("/bad%zzescape%4"), "/bad%zzescape%4");
}

// An empty table is not an error: any request gets a built-in HTML page.
TEST(AssetResolution, ProgramWithoutFrontEndShowsTheNotBuiltPage) {
  const auto served = serve_asset({}, "/anything");
  ASSERT_TRUE(served.has_value());
  EXPECT_EQ(served->mime, "text/html");
  EXPECT_NE(served->body.find("front end was not built"), std::string::npos);
}

// The entry is found by its path, so the failure comes from its bytes, and the error text has to
// name the asset.
TEST(AssetResolution, DamagedEntryFailsInsteadOfServingGarbage) {
  static const unsigned char garbage[] = {0xff, 0xff, 0xff, 0xff};
  const EmbeddedAsset entries[] = {{"/index.html", "text/html", garbage, sizeof garbage, 100}};
  const auto served = serve_asset(entries, "/index.html");
  ASSERT_FALSE(served.has_value());
  EXPECT_NE(served.error().find("/index.html"), std::string::npos);
}

// Extensions match whatever their case. The dot in "/assets.d/README" belongs to a folder, so that
// file has no extension and gets the generic type.
TEST(AssetResolution, MimeTypesByExtension) {
  EXPECT_EQ(mime_type_for("/assets/splash-1a2b.png"), "image/png");
  EXPECT_EQ(mime_type_for("/icons.svg"), "image/svg+xml");
  EXPECT_EQ(mime_type_for("/INDEX.HTML"), "text/html");
  EXPECT_EQ(mime_type_for("/assets.d/README"), "application/octet-stream");
}

// Binary mode keeps the bytes unchanged. A file that cannot be opened reads as an empty string.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The generated table holds exactly the files of the front-end build, each restored byte for byte.
TEST(EmbeddedAssets, TableMatchesTheFrontEndBuild) {
  const std::filesystem::path dist = QUORVANE_FRONTEND_DIST;
  std::vector<std::string> on_disk;
  // Iterating over a folder that does not exist would throw; without one the list stays empty.
  if (std::filesystem::is_directory(dist)) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dist)) {
      // Brings disk paths into the table's form, with a leading slash and forward slashes:
      // assets/a.js below dist becomes "/assets/a.js".
      if (entry.is_regular_file()) on_disk.push_back("/" + std::filesystem::relative(entry.path(), dist).generic_string());
    }
  }
  // Only the disk side is sorted, since directory iteration has no fixed order. The comparison
  // below therefore also requires the generated table to be in sorted order.
  std::ranges::sort(on_disk);
  std::vector<std::string> embedded;
  for (const EmbeddedAsset& asset : embedded_asset_table()) embedded.emplace_back(asset.path);
  // Skips only when both sides are empty; a build without a table, or a table without a build,
  // still fails.
  if (on_disk.empty() && embedded.empty()) GTEST_SKIP() << "the front end is not built";
  // The table reflects the build at compile time; a newer front-end build needs a rebuild first.
  ASSERT_EQ(embedded, on_disk);
  for (const std::string& path : embedded) {
    SCOPED_TRACE(path);
    const auto served = serve_asset(embedded_asset_table(), path);
    ASSERT_TRUE(served.has_value());
    // Without this check, a path that missed its entry could pass as the fallback page.
    EXPECT_EQ(served->path, path);
    // The leading slash has to go: joining dist with an absolute path would discard dist.
    EXPECT_EQ(served->body, read_file(dist / path.substr(1)));
  }
}

}  // namespace
}  // namespace quorvane::assets
