/*
 * Runs the loopback server around one LoopbackState shared by the listener, the sessions and the
 * emitter. start() builds the state, gets a listening socket, fills in the real port and only then
 * accepts. Events travel from the emitting thread through a post to the strand, where the
 * broadcast functions hand one shared message to the pages. stats(), count_pages() and stop()
 * reach the page list by the same way.
 */
#include "server/loopback_server.hpp"

#include <boost/asio/post.hpp>
#include <future>
#include <boost/beast/http/error.hpp>
#include <boost/beast/websocket/error.hpp>

#include "server/listener.hpp"
#include "base/log.hpp"
#include "protocol/columnar.hpp"
#include "protocol/messages.hpp"
#include "protocol/wire.hpp"
#include "server/websocket_session.hpp"

namespace quorvane::server {

namespace net = boost::asio;

void fail(boost::beast::error_code error, std::string_view what) {
  // operation_aborted follows from a cancel on this side; eof, reset and broken pipe are how a
  // peer's leaving shows up.
  if (error == net::error::operation_aborted || error == net::error::eof || error == net::error::connection_reset ||
      error == net::error::broken_pipe || error == boost::beast::websocket::error::closed ||
      error == boost::beast::error::timeout) {
    return;
  }
  base::log_debug(std::string{what} + ": " + error.message());
}

namespace {

// Sending may close a page that is too far behind, which takes it off the list: work on a copy.
std::vector<std::shared_ptr<WebSocketSession>> live_pages(const std::vector<std::weak_ptr<WebSocketSession>>& pages) {
  std::vector<std::shared_ptr<WebSocketSession>> live;
  live.reserve(pages.size());
  for (const auto& page : pages) {
    // The strong pointers keep each session alive until the caller's loop is done; expired entries
    // are left out.
    if (auto session = page.lock()) live.push_back(std::move(session));
  }
  return live;
}

}  // namespace

void LoopbackState::broadcast(const std::shared_ptr<const std::string>& message) {
  for (const auto& session : live_pages(pages)) session->send(message);
}

void LoopbackState::broadcast_batch(const std::shared_ptr<const std::string>& json,
                                    const std::shared_ptr<const std::string>& columnar) {
  for (const auto& session : live_pages(pages)) session->send_batch(json, columnar);
}

// Entries whose session is already destroyed go out along with the page asked for.
void LoopbackState::remove_page(const WebSocketSession* page) {
  std::erase_if(pages, [page](const std::weak_ptr<WebSocketSession>& entry) {
    const auto session = entry.lock();
    return !session || session.get() == page;
  });
}

void LoopbackState::close_pages() {
  // Set first, so a WebSocketSession whose run() comes later returns without listing itself.
  stopped = true;
  for (const auto& session : live_pages(pages)) session->close();
  pages.clear();
}

LoopbackStats LoopbackState::stats() const {
  // The list itself is counted: it is what the page limit is measured against.
  LoopbackStats stats{connections, pages.size(), 0, 0};
  for (const auto& session : live_pages(pages)) {
    stats.queued_bytes += session->queued_bytes();
    stats.read_buffer_bytes += session->read_buffer_bytes();
  }
  return stats;
}

namespace {

// Holds the state weakly: an emitter may outlive the server, and its events are then dropped. Both
// methods are noexcept, so whatever building or posting a message throws has to be caught inside.
class PagesEmitter final : public protocol::EventEmitter {
 public:
  explicit PagesEmitter(std::weak_ptr<LoopbackState> state) : state_(std::move(state)) {}

  void emit(std::string_view event, std::string_view payload_json) noexcept override {
    try {
      auto state = state_.lock();
      if (!state) return;
      auto message = std::make_shared<const std::string>(protocol::event_message(event, payload_json));
      net::post(state->strand, [state, message] { state->broadcast(message); });
    } catch (...) {
      // An event that cannot be delivered is dropped; the read goes on.
    }
  }

  // Each form is built only when some page takes it. A batch that has no compact form goes to
  // every page as JSON.
  void emit_batch(std::span<const reader::PlayerRecord> players) noexcept override {
    try {
      auto state = state_.lock();
      if (!state) return;
      std::shared_ptr<const std::string> columnar;
      if (state->columnar_pages > 0) {
        std::string bytes;
        if (protocol::append_columnar_batch(bytes, players)) columnar = std::make_shared<const std::string>(std::move(bytes));
      }
      std::shared_ptr<const std::string> json;
      // With no JSON page and two columnar ones, JSON is built only if append_columnar_batch
      // returned false, and send_batch then falls back to it. With no pages at all both pointers
      // stay null and nothing is posted.
      if (state->json_pages > 0 || (state->columnar_pages > 0 && !columnar)) {
        json_payload_.clear();
        protocol::append_json(json_payload_, protocol::ReadBatch{players});
        json = std::make_shared<const std::string>(protocol::event_message(protocol::kReadBatchEvent, json_payload_));
      }
      if (!json && !columnar) return;
      net::post(state->strand, [state, json, columnar] { state->broadcast_batch(json, columnar); });
    } catch (...) {
      // As any event: dropped, and the read goes on.
    }
  }

 private:
  std::weak_ptr<LoopbackState> state_;
  std::string json_payload_;  // reused, so later batches are written into memory already touched
};

}  // namespace

std::expected<std::unique_ptr<LoopbackServer>, std::string> LoopbackServer::start(net::io_context& io,
                                                                                   assets::AssetTable assets,
                                                                                   std::vector<bridge::CommandHandler> commands,
                                                                                   LoopbackOptions options) {
  ServerIdentity identity{options.port, options.token.empty() ? random_token() : std::move(options.token)};
  auto state = std::make_shared<LoopbackState>(net::make_strand(io), std::move(identity), assets, std::move(commands),
                                               options.limits);
  auto listener = options.listening_socket ? Listener::adopt(io, state, *options.listening_socket, options.port)
                                           : Listener::open(io, state, options.port);
  if (!listener) return std::unexpected(listener.error());
  // With port 0 the system has chosen by now. The real number has to be in place before run(),
  // since each request's Host is compared with it.
  state->identity.port = (*listener)->port();
  (*listener)->run();
  return std::make_unique<LoopbackServer>(std::move(state), std::move(*listener));
}

// Members are initialised in declaration order, so state_ is set when the emitter is made from it;
// the parameter state has been moved from by then.
LoopbackServer::LoopbackServer(std::shared_ptr<LoopbackState> state, std::shared_ptr<Listener> listener)
    : state_(std::move(state)), listener_(std::move(listener)), emitter_(std::make_shared<PagesEmitter>(state_)) {}

// Only drops references and does not call stop(), which is what closes the pages.
LoopbackServer::~LoopbackServer() = default;

const ServerIdentity& LoopbackServer::identity() const { return state_->identity; }

std::shared_ptr<protocol::EventEmitter> LoopbackServer::emitter() const { return emitter_; }

LoopbackStats LoopbackServer::stats() const {
  std::promise<LoopbackStats> promise;
  auto future = promise.get_future();
  // The promise can be captured by reference because get() keeps this frame alive until the
  // handler has run. While nobody runs the io_context, that wait does not end.
  net::post(state_->strand, [&promise, state = state_] { promise.set_value(state->stats()); });
  return future.get();
}

std::optional<LoopbackServer::NativeSocket> LoopbackServer::release_listener() { return listener_->release(); }

void LoopbackServer::count_pages(std::function<void(std::size_t)> answer) const {
  // Captures the state rather than this, so the answer still comes if the server object is
  // destroyed first. Expired entries are erased before counting, unlike in stats().
  net::post(state_->strand, [state = state_, answer = std::move(answer)] {
    std::erase_if(state->pages, [](const std::weak_ptr<WebSocketSession>& page) { return page.expired(); });
    answer(state->pages.size());
  });
}

void LoopbackServer::stop() {
  // stop() returns before anything is closed. The handler shares ownership of state and listener,
  // and ends accepting before it closes the pages.
  net::post(state_->strand, [state = state_, listener = listener_] {
    listener->stop();
    state->close_pages();
  });
}

}  // namespace quorvane::server
