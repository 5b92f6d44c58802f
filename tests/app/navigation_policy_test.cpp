/*
 * Pins down where the window may go and which pages may use the bridge. decide_navigation weighs
 * the address, whether a new window is wanted and whether the user clicked; is_app_page looks at
 * the address alone and is stricter. A blob address of the app shows the difference: it loads, yet
 * it is not an app page.
 */
#include "app/navigation_policy.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorvane::app {
namespace {

TEST(NavigationPolicy, OnlyTheAppsOwnPagesLoadAndClickedWebLinksLeaveForTheBrowser) {
  using enum NavigationVerdict;
  struct Case {
    // A std::string, not a pointer, so that the trace text below can be joined with +.
    std::string uri;
    bool new_window;
    bool user_clicked;
    NavigationVerdict verdict;
  };
  const Case cases[] = {
      {"quorvane://localhost/index.html", false, false, load},
      {"quorvane://localhost/assets/index-3f9a.js", false, true, load},
      {"QUORVANE://LOCALHOST/index.html", false, false, load},
      {"blob:quorvane://localhost/6a1e0a43-4cf2-4f0e-9d4e-1b2f0c9e8f11", false, true, load},
      {"http://127.0.0.1:8080/", false, true, open_in_browser},
      {"HTTPS://example.org/notes", true, true, open_in_browser},
      // A script that navigates, or opens a window, by itself gets nowhere.
      {"http://127.0.0.1:8080/", false, false, refuse},
      {"https://example.org/", true, false, refuse},
      // Another host of the app's scheme, a second window of the app, and everything else.
      {"quorvane://evil/index.html", false, false, refuse},
      {"quorvane://localhost.evil/index.html", false, false, refuse},
      {"quorvane://localhost", false, false, refuse},
      {"quorvane://localhost/index.html", true, true, refuse},
      {"blob:http://127.0.0.1:8080/6a1e0a43", false, true, refuse},
      {"file:///etc/passwd", false, true, refuse},
      {"data:text/html,<script>1</script>", false, false, refuse},
      {"javascript:alert(1)", false, true, refuse},
      {"about:blank", false, false, refuse},
      {"ftp://example.org/", false, true, refuse},
      {"", false, false, refuse},
  };
  for (const Case& c : cases) {
    // Addresses recur in the table, so the flags are needed to tell which row failed.
    SCOPED_TRACE(c.uri + (c.new_window ? " (new window)" : "") + (c.user_clicked ? " (clicked)" : ""));
    // Both flags are bool, so swapping them here would still compile.
    EXPECT_EQ(decide_navigation({c.uri, c.new_window, c.user_clicked}), c.verdict);
  }
}

TEST(NavigationPolicy, OnlyTheAppsOwnPagesMayTalkToTheBridge) {
  EXPECT_TRUE(is_app_page("quorvane://localhost/index.html"));
  EXPECT_TRUE(is_app_page("quorvane://localhost/"));
  for (const char* other : {"http://127.0.0.1:47291/", "quorvane://evil/", "quorvane://localhost.evil/", "about:blank",
                            "blob:quorvane://localhost/6a1e", "file:///tmp/index.html", ""}) {
    EXPECT_FALSE(is_app_page(other)) << other;
  }
}

}  // namespace
}  // namespace quorvane::app
