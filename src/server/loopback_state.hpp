#pragma once
// What the loopback server's sessions share. Everything here is touched only on the server's one
// strand, which is also where results and events are posted: posts from one worker thread keep
// their order, so a read's events reach each page before its result.
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core/error.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "assets/assets.hpp"
#include "bridge/command_handler.hpp"
#include "server/loopback_http.hpp"

namespace quorvane::server {

class WebSocketSession;
using Strand = boost::asio::strand<boost::asio::io_context::executor_type>;

struct LoopbackState {
  LoopbackState(Strand strand_, ServerIdentity identity_, assets::AssetTable assets_, std::vector<bridge::CommandHandler> commands_)
      : strand(std::move(strand_)), identity(std::move(identity_)), assets(assets_), commands(std::move(commands_)) {}

  Strand strand;
  ServerIdentity identity;
  assets::AssetTable assets;
  std::vector<bridge::CommandHandler> commands;
  std::vector<std::weak_ptr<WebSocketSession>> pages;
  bool stopped = false;

  void broadcast(const std::shared_ptr<const std::string>& message);
  void close_pages();
};

// The one place network errors are reported. Closed connections and cancelled operations are the
// normal end of a session and stay quiet.
void fail(boost::beast::error_code error, std::string_view what);

}  // namespace quorvane::server
