#include "server/websocket_session.hpp"

#include <array>
#include <boost/asio/post.hpp>

#include "base/log.hpp"
#include "protocol/messages.hpp"

namespace quorvane::server {

namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace {

constexpr std::size_t kMessageLimit = 1 << 20;
// A socket keeps this much of its read buffer between messages; one large invoke must not pin a
// megabyte for the rest of the page's life.
constexpr std::size_t kKeptReadBuffer = 16 * 1024;
// What the kernel may hold of a page's outgoing bytes (it doubles this for its bookkeeping). Left
// to itself it grows a busy page's buffer to megabytes, and an answer given on the spot overtakes
// only what is still queued here, never what the kernel already holds. This much still streams a
// read to a loopback page at full speed.
constexpr int kPageSendBuffer = 128 * 1024;

// Answers go back to the session through the strand. A page that closed meanwhile simply never
// hears its answer.
class PageResponder final : public bridge::MessageResponder {
 public:
  PageResponder(std::string id_json, std::weak_ptr<WebSocketSession> page, Strand strand)
      : bridge::MessageResponder(std::move(id_json)), page_(std::move(page)), strand_(std::move(strand)) {}

  // From now on the command works elsewhere and may emit events before it answers, so its answer
  // takes its turn behind them. Called on the strand.
  void answer_in_turn() { on_the_spot_ = false; }

 private:
  void deliver(std::string message) override {
    post(OutgoingMessage{{}, std::make_shared<const std::string>(std::move(message)), {}});
  }
  void deliver_parts(std::string head, std::shared_ptr<const std::string> body, std::string tail) override {
    post(OutgoingMessage{std::move(head), std::move(body), std::move(tail)});
  }
  void post(OutgoingMessage message) {
    // on_the_spot_ is only touched on the strand; a worker thread never gets past the first test.
    if (strand_.running_in_this_thread() && on_the_spot_) {
      if (auto session = page_.lock()) session->send_answer(std::move(message));
      return;
    }
    boost::asio::post(strand_, [page = page_, message = std::move(message)]() mutable {
      if (auto session = page.lock()) session->send(std::move(message));
    });
  }

  std::weak_ptr<WebSocketSession> page_;
  Strand strand_;
  bool on_the_spot_ = true;
};

}  // namespace

WebSocketSession::WebSocketSession(boost::asio::ip::tcp::socket&& socket, std::shared_ptr<LoopbackState> state)
    : ws_(std::move(socket)), state_(std::move(state)) {}

WebSocketSession::~WebSocketSession() = default;

void WebSocketSession::run(const std::string& request_bytes) {
  if (state_->stopped) return;
  auto& socket = beast::get_lowest_layer(ws_).socket();
  beast::error_code ignored;
  socket.set_option(boost::asio::socket_base::send_buffer_size(kPageSendBuffer), ignored);
  // An answer of a few bytes written behind a large message must not wait for the large one's
  // acknowledgement.
  socket.set_option(boost::asio::ip::tcp::no_delay(true), ignored);
  ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
  ws_.read_message_max(kMessageLimit);
  // Large results leave in large frames rather than thousands of small ones.
  ws_.auto_fragment(false);
  ws_.set_option(websocket::stream_base::decorator(
      [](websocket::response_type& response) { response.set(beast::http::field::server, "Quorvane"); }));
  // Listed at once, so events emitted while the handshake completes wait in the queue.
  open_ = true;
  state_->pages.push_back(weak_from_this());
  ++state_->json_pages;
  ws_.async_accept(boost::asio::buffer(request_bytes),
                   beast::bind_front_handler(&WebSocketSession::on_accept, shared_from_this()));
}

void WebSocketSession::on_accept(beast::error_code error) {
  if (error || !open_) {
    gone();
    return fail(error, "websocket accept");
  }
  accepted_ = true;
  do_write();
  do_read();
}

void WebSocketSession::do_read() {
  ws_.async_read(buffer_, beast::bind_front_handler(&WebSocketSession::on_read, shared_from_this()));
}

void WebSocketSession::on_read(beast::error_code error, std::size_t) {
  if (error) {
    gone();
    return fail(error, "websocket read");
  }
  if (ws_.got_text()) {
    const auto data = buffer_.data();
    handle_message(std::string_view{static_cast<const char*>(data.data()), data.size()});
  }
  buffer_.consume(buffer_.size());
  if (buffer_.capacity() > kKeptReadBuffer) buffer_.shrink_to_fit();
  if (!open_) return;
  do_read();
}

void WebSocketSession::handle_message(std::string_view text) {
  if (protocol::asks_columnar_batches(text)) {
    if (!columnar_ && open_) {
      columnar_ = true;
      --state_->json_pages;
      ++state_->columnar_pages;
    }
    return;
  }
  std::shared_ptr<PageResponder> responder;
  bridge::handle_page_message(
      text, state_->commands,
      [this, &responder](std::string id_json) {
        responder = std::make_shared<PageResponder>(std::move(id_json), weak_from_this(), state_->strand);
        return responder;
      },
      [this](std::string message) { send_answer(OutgoingMessage{{}, std::make_shared<const std::string>(std::move(message)), {}}); });
  if (responder) responder->answer_in_turn();
}

void WebSocketSession::send(OutgoingMessage message) { enqueue(queue_, std::move(message)); }

void WebSocketSession::send_batch(const std::shared_ptr<const std::string>& json,
                                  const std::shared_ptr<const std::string>& columnar) {
  if (columnar_ && columnar) return send(OutgoingMessage{{}, columnar, {}, true});
  if (json) send(json);
}

void WebSocketSession::send_answer(OutgoingMessage message) { enqueue(answers_, std::move(message)); }

void WebSocketSession::enqueue(std::deque<OutgoingMessage>& lane, OutgoingMessage message) {
  if (!open_) return;
  queued_bytes_ += message.size();
  lane.push_back(std::move(message));
  if (queued_bytes_ > state_->limits.queued_bytes) {
    base::log_warn("closed a page that stopped taking its messages (" + std::to_string(queued_bytes_ >> 20) +
                   " MiB were waiting for it)");
    return close();
  }
  if (accepted_ && !writing_) do_write();
}

void WebSocketSession::do_write() {
  auto& lane = answers_.empty() ? queue_ : answers_;
  if (lane.empty()) return;
  writing_ = true;
  in_flight_ = std::move(lane.front());
  lane.pop_front();
  const std::array<boost::asio::const_buffer, 3> pieces{
      boost::asio::buffer(in_flight_.head),
      in_flight_.body ? boost::asio::buffer(*in_flight_.body) : boost::asio::const_buffer{},
      boost::asio::buffer(in_flight_.tail)};
  ws_.binary(in_flight_.binary);
  ws_.async_write(pieces, beast::bind_front_handler(&WebSocketSession::on_write, shared_from_this()));
}

void WebSocketSession::on_write(beast::error_code error, std::size_t) {
  writing_ = false;
  queued_bytes_ -= in_flight_.size();
  in_flight_ = {};
  if (error || !open_) {
    gone();
    if (error) fail(error, "websocket write");
    return;
  }
  do_write();
}

void WebSocketSession::close() {
  if (!open_) return;
  gone();
  beast::get_lowest_layer(ws_).cancel();
  beast::error_code ignored;
  beast::get_lowest_layer(ws_).socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
}

// The page has gone: it leaves the page list at once and lets go of everything queued for it,
// except a message still being written, which its write holds until it completes.
void WebSocketSession::gone() {
  if (open_) {
    state_->remove_page(this);
    --(columnar_ ? state_->columnar_pages : state_->json_pages);
  }
  open_ = false;
  queue_.clear();
  answers_.clear();
  queued_bytes_ = writing_ ? in_flight_.size() : 0;
}

}  // namespace quorvane::server
