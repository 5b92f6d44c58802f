#pragma once
// What the loopback server's sessions share. Everything here is touched only on the server's one
// strand, which is also where results and events are posted: posts from one worker thread keep
// their order, so a read's events reach each page before its result.
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core/error.hpp>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "assets/assets.hpp"
#include "bridge/command_handler.hpp"
#include "server/loopback_http.hpp"

namespace quorvane::server {

class HttpSession;
class WebSocketSession;
using Strand = boost::asio::strand<boost::asio::io_context::executor_type>;

// What one local program may hold of the server. The defaults leave room for many tabs and a
// large read; tests lower them.
struct LoopbackLimits {
  std::size_t connections = 128;  // sockets that have not (yet) become a page
  std::size_t pages = 64;         // open WebSockets
  // Bytes waiting to be written to one page. A read of 70,000 players queues about 75 MB of
  // batches and a 75 MB result for a page that takes them in slowly; a page far behind that has
  // stopped reading.
  std::size_t queued_bytes = std::size_t{320} << 20;
  // Time for a connection to deliver a whole request, from its first byte.
  std::chrono::milliseconds request_time{5000};
  // Time a connection may wait before the first byte of a request (a kept-alive browser
  // connection between requests, or one opened and never used).
  std::chrono::milliseconds idle_time{2000};
};

// How much the server holds right now, for tests and the load tool's checks.
struct LoopbackStats {
  std::size_t connections = 0;
  std::size_t pages = 0;
  std::size_t queued_bytes = 0;
  std::size_t read_buffer_bytes = 0;
};

struct LoopbackState {
  LoopbackState(Strand strand_, ServerIdentity identity_, assets::AssetTable assets_, std::vector<bridge::CommandHandler> commands_,
                LoopbackLimits limits_)
      : strand(std::move(strand_)),
        identity(std::move(identity_)),
        assets(assets_),
        commands(std::move(commands_)),
        limits(limits_) {}

  Strand strand;
  ServerIdentity identity;
  assets::AssetTable assets;
  std::vector<bridge::CommandHandler> commands;
  LoopbackLimits limits;
  std::vector<std::weak_ptr<WebSocketSession>> pages;
  std::size_t connections = 0;
  // Connections that have not finished their current request, the one waiting longest first: when
  // every place is taken, the first gives way to a newcomer.
  std::list<HttpSession*> waiting;
  bool stopped = false;
  // How many listed pages take read-batch in each form, so a read builds only the forms some page
  // takes. Changed on the strand, read by the read's own thread.
  std::atomic<std::size_t> json_pages{0};
  std::atomic<std::size_t> columnar_pages{0};

  void broadcast(const std::shared_ptr<const std::string>& message);
  // One read-batch to every page in the form it asked for; a form nobody takes may be null.
  void broadcast_batch(const std::shared_ptr<const std::string>& json, const std::shared_ptr<const std::string>& columnar);
  void remove_page(const WebSocketSession* page);
  void close_pages();
  LoopbackStats stats() const;
};

// The one place network errors are reported. Closed connections and cancelled operations are the
// normal end of a session and stay quiet.
void fail(boost::beast::error_code error, std::string_view what);

}  // namespace quorvane::server
