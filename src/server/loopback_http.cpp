/*
 * Decides who may talk to the loopback server and builds the answer to a page request. Both are
 * measured against a ServerIdentity: its port yields the expected Host, Origin and policy, its
 * token admits a WebSocket. A plain request goes through handle_http_request, which checks Host,
 * method and path before it serves an asset. An upgrade is judged by upgrade_allowed, and input
 * that could not be parsed gets its reply from unreadable_request_response.
 */
#include "server/loopback_http.hpp"

#include <sodium.h>

#include <array>

#include "assets/page_protection.hpp"

namespace quorvane::server {

namespace http = boost::beast::http;

// Host, origin and URL are put together on each call, so a port written after construction shows
// up in all three; LoopbackServer::start relies on this.
std::string ServerIdentity::host() const { return "127.0.0.1:" + std::to_string(port); }
std::string ServerIdentity::origin() const { return "http://" + host(); }
std::string ServerIdentity::url() const { return origin() + "/?token=" + token; }

std::string random_token() {
  // randombytes_buf draws from the kernel whether or not the library initialises.
  [[maybe_unused]] const int ready = sodium_init();
  std::array<unsigned char, 16> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  // Sixteen bytes make 32 digits and sodium_bin2hex adds a closing NUL, hence 33; the returned
  // string leaves the NUL out.
  std::array<char, 33> hex{};
  sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
  return std::string{hex.data(), 32};
}

// Returns the first match from the left. For /?a=1&token=ab#x the fragment is cut, a=1 is skipped
// and ab comes back. A name without = gives an empty string, so callers cannot tell it from an
// absent one.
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

namespace {

std::string_view view(boost::beast::string_view text) { return {text.data(), text.size()}; }

// An empty expected token matches nothing, not even an empty offer. The sizes must agree before
// sodium_memcmp, which reads expected.size() bytes from both sides and takes the same time
// wherever they differ.
bool same_token(std::string_view offered, std::string_view expected) {
  return !expected.empty() && offered.size() == expected.size() &&
         sodium_memcmp(offered.data(), expected.data(), expected.size()) == 0;
}

// Exactly one header of the kind, with exactly this value.
bool single_header_is(const HttpRequest& request, http::field field, std::string_view expected) {
  const auto [first, last] = request.equal_range(field);
  return first != last && std::next(first) == last && view(first->value()) == expected;
}

std::string_view target_path(std::string_view target) { return target.substr(0, target.find_first_of("?#")); }

void set_protection(HttpResponse& response, const std::string& policy) {
  for (const auto& [name, value] : assets::protection_headers(policy)) {
    response.set(boost::beast::string_view{name.data(), name.size()}, value);
  }
}

}  // namespace

bool host_allowed(const ServerIdentity& identity, const HttpRequest& request) {
  return single_header_is(request, http::field::host, identity.host());
}

// Browsers let a page of any origin open a WebSocket here, so comparing the Origin is left to the
// server. Host, path, Origin and token must all fit.
bool upgrade_allowed(const ServerIdentity& identity, const HttpRequest& request) {
  const std::string_view target = view(request.target());
  return host_allowed(identity, request) && target_path(target) == kSocketPath &&
         single_header_is(request, http::field::origin, identity.origin()) &&
         same_token(query_parameter(target, "token"), identity.token);
}

bool request_allowed(const ServerIdentity& identity, const HttpRequest& request, bool websocket) {
  return websocket ? upgrade_allowed(identity, request) : host_allowed(identity, request);
}

std::string content_security_policy(const ServerIdentity& identity) {
  return assets::content_security_policy("ws://" + identity.host());
}

// Needs no parsed request, so the version is fixed at HTTP/1.1 and the connection closes after the
// reply. prepare_payload derives Content-Length from the body and has to come after it.
HttpResponse closing_response(http::status status, std::string_view text) {
  HttpResponse response{status, 11};
  response.set(http::field::content_type, "text/plain; charset=utf-8");
  response.set(http::field::cache_control, "no-store");
  response.set("X-Frame-Options", "DENY");
  response.set("X-Content-Type-Options", "nosniff");
  response.keep_alive(false);
  response.body() = std::string{text} + "\n";
  response.prepare_payload();
  return response;
}

HttpResponse forbidden_response(const HttpRequest& request) {
  HttpResponse response = closing_response(http::status::forbidden, "Forbidden");
  response.version(request.version());
  return response;
}

std::optional<HttpResponse> unreadable_request_response(boost::beast::error_code error) {
  // The limits are tested first because they belong to the same HTTP category as the general case
  // below and would otherwise be answered with 400.
  if (error == http::error::header_limit) {
    return closing_response(http::status::request_header_fields_too_large, "Request headers too large");
  }
  if (error == http::error::body_limit || error == http::error::buffer_overflow) {
    return closing_response(http::status::payload_too_large, "Request too large");
  }
  // make_error_code serves only to get at the HTTP error category. A connection that ended,
  // between requests or inside one, and errors of other categories such as a socket's yield
  // nullopt: no reply is built for them.
  if (error.category() == http::make_error_code(http::error::bad_method).category() && error != http::error::end_of_stream &&
      error != http::error::partial_message) {
    return closing_response(http::status::bad_request, "Bad request");
  }
  return std::nullopt;
}

HttpResponse handle_http_request(const ServerIdentity& identity, assets::AssetTable assets, const HttpRequest& request) {
  // Comes before the method and path checks, so a request with a foreign Host gets the same 403
  // whatever it asks for.
  if (!host_allowed(identity, request)) return forbidden_response(request);
  const std::string policy = content_security_policy(identity);

  const auto plain = [&](http::status status, std::string body) {
    HttpResponse response{status, request.version()};
    response.set(http::field::content_type, "text/plain; charset=utf-8");
    set_protection(response, policy);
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
  if (target_path(view(request.target())) == kSocketPath) {
    return plain(http::status::upgrade_required, "This address takes the page's WebSocket only\n");
  }

  auto served = assets::serve_asset(assets, assets::normalise_request_path(view(request.target())));
  if (!served) return plain(http::status::internal_server_error, served.error() + "\n");

  HttpResponse response{http::status::ok, request.version()};
  response.set(http::field::content_type, served->mime);
  // The page's address may carry the token, so the page is never stored; the other files may be
  // kept but are checked again on each use.
  const bool page = served->mime.starts_with("text/html");
  response.set(http::field::cache_control, page ? "no-store" : "no-cache");
  set_protection(response, policy);
  response.keep_alive(request.keep_alive());
  const std::size_t size = served->body.size();
  // A HEAD reply announces the length a GET would have but carries no body; prepare_payload would
  // work the length out from the empty body instead.
  if (request.method() == http::verb::head) {
    response.content_length(size);
  } else {
    response.body() = std::move(served->body);
    response.prepare_payload();
  }
  return response;
}

}  // namespace quorvane::server
