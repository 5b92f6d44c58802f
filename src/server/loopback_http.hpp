#pragma once
// Request handling of the loopback server as plain functions: who may talk to it, and what a page
// request is answered with. No sockets here.
#include <boost/beast/core/error.hpp>
#include <boost/beast/http.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "assets/assets.hpp"

namespace quorvane::server {

using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;
using HttpResponse = boost::beast::http::response<boost::beast::http::string_body>;

// Chosen for Quorvane and unassigned: the page's origin, and with it everything the page keeps in
// the browser (presets, snapshots), stays the same from one run to the next.
inline constexpr unsigned short kDefaultPort = 47291;

// The one path that upgrades to the page's WebSocket.
inline constexpr std::string_view kSocketPath = "/ws";

struct ServerIdentity {
  unsigned short port = 0;
  std::string token;  // 32 lower-case hex digits

  std::string host() const;          // "127.0.0.1:PORT", the only Host header accepted
  std::string origin() const;        // "http://127.0.0.1:PORT", the only WebSocket Origin accepted
  std::string url() const;           // what the user opens: http://127.0.0.1:PORT/?token=…
};

// A fresh 128-bit token as 32 hex digits.
std::string random_token();

// The value of a query parameter of a request target, undecoded; empty when absent.
std::string query_parameter(std::string_view target, std::string_view name);

// True when the request carries exactly one Host header and it names this server: a foreign name
// resolving to 127.0.0.1 (DNS rebinding) still says its name.
bool host_allowed(const ServerIdentity& identity, const HttpRequest& request);

// The WebSocket upgrade, the only way to the commands: this server's Host, the path /ws, exactly one
// Origin that is this server's, and the token in the query. Cookies count for nothing: browsers
// send them to every port of a host.
bool upgrade_allowed(const ServerIdentity& identity, const HttpRequest& request);

// upgrade_allowed for a WebSocket upgrade, host_allowed for the public front-end files.
bool request_allowed(const ServerIdentity& identity, const HttpRequest& request, bool websocket);

// The policy every response carries: the app's own scripts, styles and images, its own socket, no
// inline script, no eval, and no framing by anyone.
std::string content_security_policy(const ServerIdentity& identity);

// 403 with a short text; says nothing about why.
HttpResponse forbidden_response(const HttpRequest& request);

// A short plain-text answer after which the connection closes (refusals, limits).
HttpResponse closing_response(boost::beast::http::status status, std::string_view text);

// The answer to a request that could not be read: 431 for oversized headers, 413 for an oversized
// body, 400 for anything else malformed. Nothing when the peer simply went away or took too long.
std::optional<HttpResponse> unreadable_request_response(boost::beast::error_code error);

// The whole answer to a plain HTTP request: Host check, method check, then the asset (decompressed,
// with the index fallbacks). The front-end files are public; the page itself is never cached, since
// its address carries the token.
HttpResponse handle_http_request(const ServerIdentity& identity, assets::AssetTable assets, const HttpRequest& request);

}  // namespace quorvane::server
