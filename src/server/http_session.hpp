#pragma once
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <memory>
#include <optional>

#include "server/loopback_state.hpp"

namespace quorvane::server {

// One browser connection until it upgrades to the page's WebSocket or closes: one request read,
// one response written, in turn. It counts against the server's connection limit while it lives.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(boost::asio::ip::tcp::socket&& socket, std::shared_ptr<LoopbackState> state);
  ~HttpSession();
  void run();

 private:
  void do_read();
  void on_read(boost::beast::error_code error, std::size_t bytes);
  void upgrade();
  void do_write(HttpResponse response);
  void on_write(bool keep_alive, boost::beast::error_code error, std::size_t bytes);
  void do_close();

  boost::beast::tcp_stream stream_;
  boost::beast::flat_buffer buffer_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
  std::optional<HttpResponse> response_;
  std::shared_ptr<LoopbackState> state_;
};

}  // namespace quorvane::server
