#pragma once
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <memory>
#include <string>

#include "server/loopback_state.hpp"

namespace quorvane::server {

// One page's channel: invokes in, results and events out, one outgoing queue with one write in
// flight so messages leave in the order they were queued.
class WebSocketSession : public std::enable_shared_from_this<WebSocketSession> {
 public:
  WebSocketSession(boost::asio::ip::tcp::socket&& socket, std::shared_ptr<LoopbackState> state);

  // Completes the upgrade the HTTP session already checked.
  void run(HttpRequest request);

  // On the strand. Dropped silently once the page has gone.
  void send(std::shared_ptr<const std::string> message);
  void close();

 private:
  void on_accept(boost::beast::error_code error);
  void do_read();
  void on_read(boost::beast::error_code error, std::size_t bytes);
  void do_write();
  void on_write(boost::beast::error_code error, std::size_t bytes);
  void handle_message(std::string_view text);

  boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
  boost::beast::flat_buffer buffer_;
  std::deque<std::shared_ptr<const std::string>> queue_;
  std::shared_ptr<LoopbackState> state_;
  bool open_ = false;      // false once the page has gone: nothing more is queued
  bool accepted_ = false;  // writes wait for the handshake
};

}  // namespace quorvane::server
