#pragma once
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "server/loopback_state.hpp"

namespace quorvane::server {

// Accepts connections on 127.0.0.1 only; every accepted socket lives on the server's strand.
class Listener : public std::enable_shared_from_this<Listener> {
 public:
  using NativeSocket = boost::asio::ip::tcp::acceptor::native_handle_type;

  static std::expected<std::shared_ptr<Listener>, std::string> open(boost::asio::io_context& io,
                                                                     std::shared_ptr<LoopbackState> state,
                                                                     unsigned short port);
  // Takes over a socket already listening on 127.0.0.1:port (0: any port).
  static std::expected<std::shared_ptr<Listener>, std::string> adopt(boost::asio::io_context& io,
                                                                      std::shared_ptr<LoopbackState> state,
                                                                      NativeSocket socket, unsigned short port);
  void run();
  void stop();
  // Stops accepting and hands over the still listening socket; nothing when that is not possible.
  std::optional<NativeSocket> release();
  unsigned short port() const;

  Listener(boost::asio::io_context& io, std::shared_ptr<LoopbackState> state);

 private:
  void do_accept();
  void on_accept(boost::beast::error_code error, boost::asio::ip::tcp::socket socket);
  void report_accept_failure(boost::beast::error_code error);

  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::steady_timer retry_;
  std::shared_ptr<LoopbackState> state_;
  std::chrono::milliseconds backoff_{0};
  std::chrono::steady_clock::time_point last_report_{};
  std::size_t unreported_failures_ = 0;
  std::size_t refused_ = 0;
  std::size_t evicted_ = 0;
};

}  // namespace quorvane::server
