#pragma once
// The user's desktop: whether there is one to show a window on, and handing an address to the
// user's browser.
#include <expected>
#include <filesystem>
#include <string>

namespace quorvane::platform {

bool has_display();

// Starts the user's browser on url without waiting for it. Fails with the reason when it cannot
// be started.
std::expected<void, std::string> open_url(const std::string& url);

// Starts the browser on url, which carries a secret (the loopback page's token), without the secret
// standing in any program's arguments, where every account on the machine can read it: the browser
// is started on a file only this user can read, in the user's runtime folder, that takes it on to
// url. app_window as for open_app_window. Gives what the caller removes (remove_all) once the
// address stops working: the file, or the folder made for it; empty where the system keeps other
// accounts out of a program's arguments anyway.
std::expected<std::filesystem::path, std::string> open_private_url(const std::string& url, bool app_window);

// Shows url as an application window where the system has a browser that can (Microsoft Edge's
// app mode on Windows), otherwise in the user's browser like open_url.
std::expected<void, std::string> open_app_window(const std::string& url);

}  // namespace quorvane::platform
