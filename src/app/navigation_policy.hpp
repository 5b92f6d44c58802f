#pragma once
// What the desktop window may show and whom its bridge listens to, as plain functions: the window
// wires them to the web view's signals (app/window_gtk.cpp).
#include <cstddef>
#include <set>
#include <string>
#include <string_view>

namespace quorvane::app {

// The app's own pages are served from this scheme and host, and from nowhere else.
inline constexpr std::string_view kAppScheme = "quorvane";
inline constexpr std::string_view kAppOrigin = "quorvane://localhost";

enum class NavigationVerdict {
  load,             // one of the app's own pages (or a file the page made, such as an export)
  open_in_browser,  // a web link the user clicked: the user's browser shows it, the window stays
  refuse,
};

struct Navigation {
  std::string_view uri;
  bool new_window = false;    // a request for another window (target="_blank", window.open)
  bool user_clicked = false;  // a link the user activated himself, not a script
};

NavigationVerdict decide_navigation(const Navigation& navigation);

// True for an address of the app's own pages: only these may talk to the bridge.
bool is_app_page(std::string_view uri);

// Says each refused address once, so a page that keeps trying cannot flood the log; remembers a
// bounded number of addresses and then goes quiet.
class OnceLog {
 public:
  explicit OnceLog(std::string what) : what_(std::move(what)) {}
  void note(std::string_view uri);

 private:
  static constexpr std::size_t kRemembered = 64;
  std::string what_;
  std::set<std::string, std::less<>> seen_;
};

}  // namespace quorvane::app
