#pragma once
#include <boost/asio/ip/tcp.hpp>
#include <expected>
#include <memory>
#include <string>

#include "server/loopback_state.hpp"

namespace quorvane::server {

// Accepts connections on 127.0.0.1 only; every accepted socket lives on the server's strand.
class Listener : public std::enable_shared_from_this<Listener> {
 public:
  static std::expected<std::shared_ptr<Listener>, std::string> open(boost::asio::io_context& io,
                                                                     std::shared_ptr<LoopbackState> state,
                                                                     unsigned short port);
  void run();
  void stop();
  unsigned short port() const;

  Listener(boost::asio::io_context& io, std::shared_ptr<LoopbackState> state);

 private:
  void do_accept();
  void on_accept(boost::beast::error_code error, boost::asio::ip::tcp::socket socket);

  boost::asio::ip::tcp::acceptor acceptor_;
  std::shared_ptr<LoopbackState> state_;
};

}  // namespace quorvane::server
