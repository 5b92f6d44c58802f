#pragma once
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <memory>
#include <string>

#include "server/loopback_state.hpp"

namespace quorvane::server {

// One message to a page. A read's result is shared by every page that asked for it; only the few
// bytes around it (the page's own id) are the page's.
struct OutgoingMessage {
  std::string head;
  std::shared_ptr<const std::string> body;
  std::string tail;
  bool binary = false;  // a binary frame (the compact read-batch); text otherwise

  std::size_t size() const { return head.size() + (body ? body->size() : 0) + tail.size(); }
};

// One page's channel: invokes in, results and events out, one write in flight. Events and answers
// given later leave in the order they were queued; an answer given on the spot (while its invoke is
// handled) goes ahead of them, so a quick command is not held up behind a read's backlog. A command
// answered on the spot emits no events of its own, so nothing it caused is overtaken.
class WebSocketSession : public std::enable_shared_from_this<WebSocketSession> {
 public:
  WebSocketSession(boost::asio::ip::tcp::socket&& socket, std::shared_ptr<LoopbackState> state);
  ~WebSocketSession();

  // Completes the upgrade the HTTP session already checked. request_bytes is the request as
  // received followed by whatever the page sent after it, which belongs to the WebSocket.
  void run(const std::string& request_bytes);

  // On the strand. Dropped silently once the page has gone.
  void send(OutgoingMessage message);
  void send(std::shared_ptr<const std::string> message) { send(OutgoingMessage{{}, std::move(message), {}}); }
  // On the strand: the read-batch in the form this page asked for, or nothing when that form was
  // not built.
  void send_batch(const std::shared_ptr<const std::string>& json, const std::shared_ptr<const std::string>& columnar);
  // On the strand, while the page's invoke is being handled: written before everything queued.
  void send_answer(OutgoingMessage message);
  void close();

  std::size_t queued_bytes() const { return queued_bytes_; }
  std::size_t read_buffer_bytes() const { return buffer_.capacity(); }

 private:
  void on_accept(boost::beast::error_code error);
  void do_read();
  void on_read(boost::beast::error_code error, std::size_t bytes);
  void do_write();
  void on_write(boost::beast::error_code error, std::size_t bytes);
  void handle_message(std::string_view text);
  void enqueue(std::deque<OutgoingMessage>& lane, OutgoingMessage message);
  void gone();

  boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
  boost::beast::flat_buffer buffer_;
  std::deque<OutgoingMessage> answers_;  // answers given on the spot
  std::deque<OutgoingMessage> queue_;    // events and answers given later, in order
  OutgoingMessage in_flight_;            // held until its write completes
  std::size_t queued_bytes_ = 0;         // all three together
  std::shared_ptr<LoopbackState> state_;
  bool open_ = false;      // false once the page has gone: nothing more is queued
  bool accepted_ = false;  // writes wait for the handshake
  bool writing_ = false;   // in_flight_ is being written
  bool columnar_ = false;  // the page takes read-batch in the compact form
};

}  // namespace quorvane::server
