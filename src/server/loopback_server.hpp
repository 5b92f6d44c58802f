#pragma once
// The loopback transport: the front end served to a browser on 127.0.0.1, with one WebSocket per
// page for invokes, results and events. The caller runs the io_context (one thread).
#include <boost/asio/io_context.hpp>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assets/assets.hpp"
#include "bridge/command_handler.hpp"
#include "protocol/emitter.hpp"
#include "server/loopback_http.hpp"

namespace quorvane::server {

struct LoopbackState;
class Listener;

struct LoopbackOptions {
  unsigned short port = 0;  // 0: the system picks
  std::string token;        // empty: a fresh random one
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
  // Calls answer, on the server's loop, with the number of pages connected now.
  void count_pages(std::function<void(std::size_t)> answer) const;

  LoopbackServer(std::shared_ptr<LoopbackState> state, std::shared_ptr<Listener> listener);

 private:
  std::shared_ptr<LoopbackState> state_;
  std::shared_ptr<Listener> listener_;
  std::shared_ptr<protocol::EventEmitter> emitter_;
};

}  // namespace quorvane::server
