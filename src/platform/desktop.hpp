#pragma once
// The user's desktop: whether there is one to show a window on, and handing an address to the
// user's browser.
#include <expected>
#include <string>

namespace quorvane::platform {

bool has_display();

// Starts the user's browser on url without waiting for it. Fails with the reason when it cannot
// be started.
std::expected<void, std::string> open_url(const std::string& url);

// Shows url as an application window where the system has a browser that can (Microsoft Edge's
// app mode on Windows), otherwise in the user's browser like open_url.
std::expected<void, std::string> open_app_window(const std::string& url);

}  // namespace quorvane::platform
