#include "server/loopback_http.hpp"

#include <sodium.h>

#include <array>

namespace quorvane::server {

namespace http = boost::beast::http;

std::string ServerIdentity::host() const { return "127.0.0.1:" + std::to_string(port); }
std::string ServerIdentity::origin() const { return "http://" + host(); }
std::string ServerIdentity::cookie_name() const { return "quorvane_token_" + std::to_string(port); }
std::string ServerIdentity::url() const { return origin() + "/?token=" + token; }

std::string random_token() {
  // randombytes_buf draws from the kernel whether or not the library initialises.
  [[maybe_unused]] const int ready = sodium_init();
  std::array<unsigned char, 16> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  std::array<char, 33> hex{};
  sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
  return std::string{hex.data(), 32};
}

std::string query_parameter(std::string_view target, std::string_view name) {
  const std::size_t question = target.find('?');
  if (question == std::string_view::npos) return {};
  std::string_view query = target.substr(question + 1);
  if (const std::size_t hash = query.find('#'); hash != std::string_view::npos) query = query.substr(0, hash);
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const std::size_t eq = pair.find('=');
    if (pair.substr(0, eq) == name) return eq == std::string_view::npos ? std::string{} : std::string{pair.substr(eq + 1)};
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return {};
}

std::string cookie_value(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    const std::size_t semi = header.find(';');
    std::string_view pair = header.substr(0, semi);
    while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
    const std::size_t eq = pair.find('=');
    if (eq != std::string_view::npos && pair.substr(0, eq) == name) return std::string{pair.substr(eq + 1)};
    if (semi == std::string_view::npos) break;
    header.remove_prefix(semi + 1);
  }
  return {};
}

namespace {

std::string_view view(boost::beast::string_view text) { return {text.data(), text.size()}; }

bool same_token(std::string_view offered, std::string_view expected) {
  return !expected.empty() && offered.size() == expected.size() &&
         sodium_memcmp(offered.data(), expected.data(), expected.size()) == 0;
}

bool token_in_query(const ServerIdentity& identity, const HttpRequest& request) {
  return same_token(query_parameter(view(request.target()), "token"), identity.token);
}

}  // namespace

bool request_allowed(const ServerIdentity& identity, const HttpRequest& request, bool websocket) {
  // The Host check defeats DNS rebinding: a foreign name resolving to 127.0.0.1 still says its name.
  const auto host = request.find(http::field::host);
  if (host == request.end() || host->value() != identity.host()) return false;
  if (websocket) {
    const auto origin = request.find(http::field::origin);
    if (origin == request.end() || origin->value() != identity.origin()) return false;
  }
  if (token_in_query(identity, request)) return true;
  const auto cookie = request.find(http::field::cookie);
  return cookie != request.end() && same_token(cookie_value(view(cookie->value()), identity.cookie_name()), identity.token);
}

HttpResponse forbidden_response(const HttpRequest& request) {
  HttpResponse response{http::status::forbidden, request.version()};
  response.set(http::field::content_type, "text/plain; charset=utf-8");
  response.set(http::field::cache_control, "no-store");
  response.keep_alive(false);
  response.body() = "Forbidden\n";
  response.prepare_payload();
  return response;
}

HttpResponse handle_http_request(const ServerIdentity& identity, assets::AssetTable assets, const HttpRequest& request) {
  if (!request_allowed(identity, request, false)) return forbidden_response(request);

  const auto plain = [&](http::status status, std::string body) {
    HttpResponse response{status, request.version()};
    response.set(http::field::content_type, "text/plain; charset=utf-8");
    response.keep_alive(request.keep_alive());
    response.body() = std::move(body);
    response.prepare_payload();
    return response;
  };
  if (request.method() != http::verb::get && request.method() != http::verb::head) {
    HttpResponse response = plain(http::status::method_not_allowed, "Only GET and HEAD are served\n");
    response.set(http::field::allow, "GET, HEAD");
    return response;
  }

  auto served = assets::serve_asset(assets, assets::normalise_request_path(view(request.target())));
  if (!served) return plain(http::status::internal_server_error, served.error() + "\n");

  HttpResponse response{http::status::ok, request.version()};
  response.set(http::field::content_type, served->mime);
  response.set(http::field::cache_control, "no-cache");
  response.set("X-Content-Type-Options", "nosniff");
  // The page's URL carries the token: never hand it to another site.
  response.set("Referrer-Policy", "no-referrer");
  if (token_in_query(identity, request)) {
    response.set(http::field::set_cookie,
                 identity.cookie_name() + "=" + identity.token + "; Path=/; HttpOnly; SameSite=Strict");
  }
  response.keep_alive(request.keep_alive());
  const std::size_t size = served->body.size();
  if (request.method() == http::verb::head) {
    response.content_length(size);
  } else {
    response.body() = std::move(served->body);
    response.prepare_payload();
  }
  return response;
}

}  // namespace quorvane::server
