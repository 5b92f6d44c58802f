#pragma once
// The loopback transport: the front end served to a browser on 127.0.0.1, with one WebSocket per
// page for invokes, results and events. The caller runs the io_context (one thread).
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/assets.hpp"
#include "bridge/command_handler.hpp"
#include "protocol/emitter.hpp"
#include "server/loopback_http.hpp"
#include "server/loopback_state.hpp"

namespace quorvane::server {

class Listener;

struct LoopbackOptions {
  unsigned short port = 0;  // 0: the system picks
  std::string token;        // empty: a fresh random one
  // A listening socket bound to 127.0.0.1:port handed over by the run before this one (restart):
  // taken over instead of binding, so the port is never free in between.
  std::optional<boost::asio::ip::tcp::acceptor::native_handle_type> listening_socket;
  LoopbackLimits limits;
};

class LoopbackServer {
 public:
  // Binds and starts accepting; fails with a text when the port cannot be had.
  static std::expected<std::unique_ptr<LoopbackServer>, std::string> start(boost::asio::io_context& io,
                                                                           assets::AssetTable assets,
                                                                           std::vector<bridge::CommandHandler> commands,
                                                                           LoopbackOptions options);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  const ServerIdentity& identity() const;
  // Sends every event to every open page. Usable from any thread, also after stop().
  std::shared_ptr<protocol::EventEmitter> emitter() const;
  // Stops accepting and closes every page; thread-safe.
  void stop();
  // How much the server holds now; waits for the server's loop, so never call it from there.
  LoopbackStats stats() const;
  // On the server's loop: stops accepting and gives up the listening socket, still bound and
  // listening, to the caller (to hand to the next run). Nothing when the system cannot do that.
  using NativeSocket = boost::asio::ip::tcp::acceptor::native_handle_type;
  std::optional<NativeSocket> release_listener();
  // Calls answer, on the server's loop, with the number of pages connected now.
  void count_pages(std::function<void(std::size_t)> answer) const;

  LoopbackServer(std::shared_ptr<LoopbackState> state, std::shared_ptr<Listener> listener);

 private:
  std::shared_ptr<LoopbackState> state_;
  std::shared_ptr<Listener> listener_;
  std::shared_ptr<protocol::EventEmitter> emitter_;
};

}  // namespace quorvane::server
