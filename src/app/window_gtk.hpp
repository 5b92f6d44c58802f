#pragma once
// The desktop window's web view as the window builds it, shared with the window's tests: the app's
// scheme served from a table of files with the pages' protective headers, the navigation policy
// (app/navigation_policy.hpp), and the "quorvane" message handler that hears the app's own pages
// only. GTK's main thread only, after gtk_init.
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "assets/assets.hpp"

namespace quorvane::app {

struct WebViewSetup {
  assets::AssetTable assets;
  // A message posted by the app's own page, on the main thread.
  std::function<void(std::string message)> on_message;
  // Off only in a test that shows a foreign address on purpose, to try the message handler's own
  // check without the policy in front of it.
  bool navigation_policy = true;
};

// A new web view (floating reference) that uses setup until it is destroyed.
WebKitWebView* create_app_web_view(const WebViewSetup& setup);

}  // namespace quorvane::app
