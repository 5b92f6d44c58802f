#pragma once
// Reads one request into an HttpRequest, leaving out every Cookie header: the server reads no
// cookie, and the browser sends every cookie any program on 127.0.0.1 has set, whatever its port,
// in one header that may be far larger than a stored field can hold.
#include <boost/beast/http/basic_parser.hpp>
#include <cstdint>

#include "server/loopback_http.hpp"

namespace quorvane::server {

class RequestParser final : public boost::beast::http::basic_parser<true> {
 public:
  HttpRequest& get() { return message_; }

 private:
  using string_view = boost::beast::string_view;
  using error_code = boost::beast::error_code;

  void on_request_impl(boost::beast::http::verb method, string_view method_text, string_view target, int version,
                       error_code& error) override;
  void on_response_impl(int, string_view, int, error_code&) override {}
  void on_field_impl(boost::beast::http::field name, string_view name_text, string_view value, error_code& error) override;
  void on_header_impl(error_code&) override {}
  void on_body_init_impl(const boost::optional<std::uint64_t>& length, error_code&) override;
  std::size_t on_body_impl(string_view body, error_code&) override;
  void on_chunk_header_impl(std::uint64_t, string_view, error_code&) override {}
  std::size_t on_chunk_body_impl(std::uint64_t, string_view body, error_code&) override;
  void on_finish_impl(error_code&) override {}

  HttpRequest message_;
};

}  // namespace quorvane::server
