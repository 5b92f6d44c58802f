/*
 * Sorts an address into load, browser or refuse by its scheme first and the app's origin second.
 * The bridge check shares that origin test, so both agree on which pages are the app's own.
 * OnceLog keeps its own set of addresses already logged.
 */
#include "app/navigation_policy.hpp"

#include "base/log.hpp"
#include "base/text.hpp"

namespace quorvane::app {

namespace {

// The scheme of an absolute address, lower-cased; empty when it has none.
std::string scheme_of(std::string_view uri) {
  const std::size_t colon = uri.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  const std::string_view scheme = uri.substr(0, colon);
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    const char c = scheme[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) return {};
  }
  return base::ascii_lower(scheme);
}

bool under_app_origin(std::string_view uri) {
  return uri.size() > kAppOrigin.size() && base::equals_ascii_case_insensitive(uri.substr(0, kAppOrigin.size()), kAppOrigin) &&
         uri[kAppOrigin.size()] == '/';
}

}  // namespace

bool is_app_page(std::string_view uri) { return under_app_origin(uri); }

NavigationVerdict decide_navigation(const Navigation& navigation) {
  const std::string scheme = scheme_of(navigation.uri);
  // Tested before new_window, so a clicked web link that asks for another window still reaches the
  // browser.
  if ((scheme == "http" || scheme == "https") && navigation.user_clicked) return NavigationVerdict::open_in_browser;
  if (navigation.new_window) return NavigationVerdict::refuse;
  if (under_app_origin(navigation.uri)) return NavigationVerdict::load;
  // A file the page made itself (the report export) carries the page's own origin inside.
  if (scheme == "blob" && under_app_origin(navigation.uri.substr(5))) return NavigationVerdict::load;
  return NavigationVerdict::refuse;
}

void OnceLog::note(std::string_view uri) {
  // Tested before the insert, so the 64th distinct address is still logged and the 65th is not.
  if (seen_.size() >= kRemembered || seen_.contains(uri)) return;
  seen_.emplace(uri);
  base::log_warn(what_ + " " + std::string{uri});
}

}  // namespace quorvane::app
