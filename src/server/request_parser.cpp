/*
 * Fills an HttpRequest from the callbacks of Beast's parser: the request line, then the fields,
 * then the body piece by piece, whether it comes plain or chunked. An error set in a callback ends
 * the parse.
 */
#include "server/request_parser.hpp"

#include <boost/beast/http/error.hpp>
#include <limits>

namespace quorvane::server {

namespace http = boost::beast::http;

namespace {
// What one stored field can hold; a longer one is no header of a browser's but the cookies.
constexpr std::size_t kLongestField = std::numeric_limits<std::uint16_t>::max() - 2;
}  // namespace

void RequestParser::on_request_impl(http::verb method, string_view method_text, string_view target, int version,
                                    error_code&) {
  // An unknown verb is kept as its text, since Beast's method() setter throws for verb::unknown.
  if (method == http::verb::unknown) {
    message_.method_string(method_text);
  } else {
    message_.method(method);
  }
  message_.target(target);
  message_.version(version);
}

// Cookies are dropped before the length test, so a huge Cookie header does not fail the request.
// Another field with a name or value over 65533 bytes ends it with header_limit, which
// unreadable_request_response answers with 431.
void RequestParser::on_field_impl(http::field name, string_view name_text, string_view value, error_code& error) {
  if (name == http::field::cookie) return;
  if (name_text.size() > kLongestField || value.size() > kLongestField) {
    error = http::error::header_limit;
    return;
  }
  message_.insert(name, name_text, value);
}

void RequestParser::on_body_init_impl(const boost::optional<std::uint64_t>&, error_code&) { message_.body().clear(); }

std::size_t RequestParser::on_body_impl(string_view body, error_code&) {
  message_.body().append(body.data(), body.size());
  // Tells the parser that the whole piece was consumed.
  return body.size();
}

std::size_t RequestParser::on_chunk_body_impl(std::uint64_t, string_view body, error_code&) {
  message_.body().append(body.data(), body.size());
  return body.size();
}

}  // namespace quorvane::server
