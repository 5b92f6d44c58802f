#pragma once
// Request handling of the loopback server as plain functions: who may talk to it, and what a page
// request is answered with. No sockets here.
#include <boost/beast/http.hpp>
#include <string>
#include <string_view>

#include "assets/assets.hpp"

namespace quorvane::server {

using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;
using HttpResponse = boost::beast::http::response<boost::beast::http::string_body>;

// Chosen for Quorvane and unassigned: the page's origin, and with it everything the page keeps in
// the browser (presets, snapshots), stays the same from one run to the next.
inline constexpr unsigned short kDefaultPort = 47291;

struct ServerIdentity {
  unsigned short port = 0;
  std::string token;  // 32 lower-case hex digits

  std::string host() const;          // "127.0.0.1:PORT", the only Host header accepted
  std::string origin() const;        // "http://127.0.0.1:PORT", the only WebSocket Origin accepted
  std::string cookie_name() const;   // per port: cookies do not tell ports of one host apart
  std::string url() const;           // what the user opens: http://127.0.0.1:PORT/?token=…
};

// A fresh 128-bit token as 32 hex digits.
std::string random_token();

// The value of a query parameter of a request target, undecoded; empty when absent.
std::string query_parameter(std::string_view target, std::string_view name);

// The value of a cookie in a Cookie header; empty when absent.
std::string cookie_value(std::string_view header, std::string_view name);

// True only when the Host header names this server, the token comes with the request (in the query
// or the cookie the first page load set) and, for a WebSocket upgrade, the Origin is this server.
bool request_allowed(const ServerIdentity& identity, const HttpRequest& request, bool websocket);

// 403 with a short text; says nothing about why.
HttpResponse forbidden_response(const HttpRequest& request);

// The whole answer to a plain HTTP request: refusal, method check, then the asset (decompressed,
// with the index fallbacks). A page opened with the token in its URL gets the cookie that lets its
// later requests in.
HttpResponse handle_http_request(const ServerIdentity& identity, assets::AssetTable assets, const HttpRequest& request);

}  // namespace quorvane::server
