#include "server/loopback_server.hpp"

#include <boost/asio/post.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/websocket/error.hpp>

#include "server/listener.hpp"
#include "base/log.hpp"
#include "protocol/messages.hpp"
#include "server/websocket_session.hpp"

namespace quorvane::server {

namespace net = boost::asio;

void fail(boost::beast::error_code error, std::string_view what) {
  if (error == net::error::operation_aborted || error == net::error::eof || error == net::error::connection_reset ||
      error == net::error::broken_pipe || error == boost::beast::websocket::error::closed ||
      error == boost::beast::error::timeout) {
    return;
  }
  base::log_debug(std::string{what} + ": " + error.message());
}

void LoopbackState::broadcast(const std::shared_ptr<const std::string>& message) {
  std::erase_if(pages, [](const std::weak_ptr<WebSocketSession>& page) { return page.expired(); });
  for (const auto& page : pages) {
    if (auto session = page.lock()) session->send(message);
  }
}

void LoopbackState::close_pages() {
  stopped = true;
  for (const auto& page : pages) {
    if (auto session = page.lock()) session->close();
  }
  pages.clear();
}

namespace {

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

 private:
  std::weak_ptr<LoopbackState> state_;
};

}  // namespace

std::expected<std::unique_ptr<LoopbackServer>, std::string> LoopbackServer::start(net::io_context& io,
                                                                                   assets::AssetTable assets,
                                                                                   std::vector<bridge::CommandHandler> commands,
                                                                                   LoopbackOptions options) {
  ServerIdentity identity{options.port, options.token.empty() ? random_token() : std::move(options.token)};
  auto state = std::make_shared<LoopbackState>(net::make_strand(io), std::move(identity), assets, std::move(commands));
  auto listener = Listener::open(io, state, options.port);
  if (!listener) return std::unexpected(listener.error());
  state->identity.port = (*listener)->port();
  (*listener)->run();
  return std::make_unique<LoopbackServer>(std::move(state), std::move(*listener));
}

LoopbackServer::LoopbackServer(std::shared_ptr<LoopbackState> state, std::shared_ptr<Listener> listener)
    : state_(std::move(state)), listener_(std::move(listener)), emitter_(std::make_shared<PagesEmitter>(state_)) {}

LoopbackServer::~LoopbackServer() = default;

const ServerIdentity& LoopbackServer::identity() const { return state_->identity; }

std::shared_ptr<protocol::EventEmitter> LoopbackServer::emitter() const { return emitter_; }

void LoopbackServer::count_pages(std::function<void(std::size_t)> answer) const {
  net::post(state_->strand, [state = state_, answer = std::move(answer)] {
    std::erase_if(state->pages, [](const std::weak_ptr<WebSocketSession>& page) { return page.expired(); });
    answer(state->pages.size());
  });
}

void LoopbackServer::stop() {
  net::post(state_->strand, [state = state_, listener = listener_] {
    listener->stop();
    state->close_pages();
  });
}

}  // namespace quorvane::server
