#include "server/websocket_session.hpp"

#include <boost/asio/post.hpp>

#include "base/log.hpp"
#include "protocol/messages.hpp"

namespace quorvane::server {

namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace {

constexpr std::size_t kMessageLimit = 1 << 20;

// Answers go back to the session through the strand. A page that closed meanwhile simply never
// hears its answer.
class PageResponder final : public bridge::MessageResponder {
 public:
  PageResponder(std::string id_json, std::weak_ptr<WebSocketSession> page, Strand strand)
      : bridge::MessageResponder(std::move(id_json)), page_(std::move(page)), strand_(std::move(strand)) {}

 private:
  void deliver(std::string message) override {
    auto shared = std::make_shared<const std::string>(std::move(message));
    boost::asio::post(strand_, [page = page_, shared] {
      if (auto session = page.lock()) session->send(shared);
    });
  }

  std::weak_ptr<WebSocketSession> page_;
  Strand strand_;
};

}  // namespace

WebSocketSession::WebSocketSession(boost::asio::ip::tcp::socket&& socket, std::shared_ptr<LoopbackState> state)
    : ws_(std::move(socket)), state_(std::move(state)) {}

void WebSocketSession::run(HttpRequest request) {
  if (state_->stopped) return;
  ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
  ws_.read_message_max(kMessageLimit);
  ws_.set_option(websocket::stream_base::decorator(
      [](websocket::response_type& response) { response.set(beast::http::field::server, "Quorvane"); }));
  // Listed at once, so events emitted while the handshake completes wait in the queue.
  open_ = true;
  state_->pages.push_back(weak_from_this());
  ws_.async_accept(request, beast::bind_front_handler(&WebSocketSession::on_accept, shared_from_this()));
}

void WebSocketSession::on_accept(beast::error_code error) {
  if (error || !open_) {
    open_ = false;
    queue_.clear();
    return fail(error, "websocket accept");
  }
  accepted_ = true;
  if (!queue_.empty()) do_write();
  do_read();
}

void WebSocketSession::do_read() {
  ws_.async_read(buffer_, beast::bind_front_handler(&WebSocketSession::on_read, shared_from_this()));
}

void WebSocketSession::on_read(beast::error_code error, std::size_t) {
  if (error) {
    // A write may still be in flight on the queue's front; on_write lets the queue go.
    open_ = false;
    return fail(error, "websocket read");
  }
  if (ws_.got_text()) {
    const auto data = buffer_.data();
    handle_message(std::string_view{static_cast<const char*>(data.data()), data.size()});
  }
  buffer_.consume(buffer_.size());
  do_read();
}

void WebSocketSession::handle_message(std::string_view text) {
  auto invoke = protocol::parse_invoke(text);
  if (!invoke) {
    base::log_debug("ignored a page message: " + invoke.error().text);
    if (!invoke.error().id_json.empty()) {
      send(std::make_shared<const std::string>(protocol::reject_message(invoke.error().id_json, invoke.error().text)));
    }
    return;
  }
  auto responder = std::make_shared<PageResponder>(std::move(invoke->id_json), weak_from_this(), state_->strand);
  bridge::deliver_command(state_->commands, invoke->command, invoke->args_json, std::move(responder));
}

void WebSocketSession::send(std::shared_ptr<const std::string> message) {
  if (!open_) return;
  queue_.push_back(std::move(message));
  if (accepted_ && queue_.size() == 1) do_write();
}

void WebSocketSession::do_write() {
  ws_.text(true);
  ws_.async_write(boost::asio::buffer(*queue_.front()),
                  beast::bind_front_handler(&WebSocketSession::on_write, shared_from_this()));
}

void WebSocketSession::on_write(beast::error_code error, std::size_t) {
  if (error || !open_) {
    open_ = false;
    queue_.clear();
    if (error) fail(error, "websocket write");
    return;
  }
  queue_.pop_front();
  if (!queue_.empty()) do_write();
}

void WebSocketSession::close() {
  if (!open_) return;
  open_ = false;
  beast::get_lowest_layer(ws_).cancel();
  beast::error_code ignored;
  beast::get_lowest_layer(ws_).socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
}

}  // namespace quorvane::server
