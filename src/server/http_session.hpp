#pragma once
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <list>
#include <memory>
#include <optional>

#include "server/loopback_state.hpp"
#include "server/request_parser.hpp"

namespace quorvane::server {

// One browser connection until it upgrades to the page's WebSocket or closes: one request read,
// one response written, in turn. It counts against the server's connection limit while it lives,
// and while it waits for a request it may be made to give way to a newer connection.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(boost::asio::ip::tcp::socket&& socket, std::shared_ptr<LoopbackState> state);
  ~HttpSession();
  void run();
  // Closes the connection to make room for a newer one; only for a connection in state->waiting.
  void give_way();

 private:
  void do_read();
  void on_first_bytes(boost::beast::error_code error, std::size_t bytes);
  void read_request();
  void on_read(boost::beast::error_code error, std::size_t bytes);
  void stop_waiting();
  void upgrade();
  void do_write(HttpResponse response);
  void on_write(bool keep_alive, boost::beast::error_code error, std::size_t bytes);
  void do_close();

  boost::beast::tcp_stream stream_;
  boost::beast::flat_buffer buffer_;
  std::optional<RequestParser> parser_;
  std::optional<HttpResponse> response_;
  std::shared_ptr<LoopbackState> state_;
  std::optional<std::list<HttpSession*>::iterator> waiting_;  // its place in state_->waiting
  bool counted_ = true;                                        // holds one of the connection places
};

}  // namespace quorvane::server
