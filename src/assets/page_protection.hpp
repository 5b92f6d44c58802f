#pragma once
// What every answer carrying the front end says about itself, in both shells: the same content
// security policy and the same protective headers whether a browser asks the loopback server or the
// desktop window asks its own scheme.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvane::assets {

// The app's own scripts, styles and images, no inline script, no eval, no framing by anyone.
// socket_origin is where the page's WebSocket connects ("ws://127.0.0.1:PORT"); empty where the
// page has no socket (the desktop window).
std::string content_security_policy(std::string_view socket_origin);

// The policy and the headers that go with it, in the order they are sent.
std::vector<std::pair<std::string_view, std::string>> protection_headers(std::string policy);

}  // namespace quorvane::assets
