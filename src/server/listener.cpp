#include "server/listener.hpp"

#include <boost/beast/core/bind_handler.hpp>

#include "server/http_session.hpp"

namespace quorvane::server {

namespace net = boost::asio;
using tcp = net::ip::tcp;

Listener::Listener(net::io_context& io, std::shared_ptr<LoopbackState> state)
    : acceptor_(io), state_(std::move(state)) {}

std::expected<std::shared_ptr<Listener>, std::string> Listener::open(net::io_context& io,
                                                                     std::shared_ptr<LoopbackState> state,
                                                                     unsigned short port) {
  auto listener = std::make_shared<Listener>(io, std::move(state));
  const tcp::endpoint endpoint{net::ip::address_v4::loopback(), port};
  boost::beast::error_code error;
  tcp::acceptor& acceptor = listener->acceptor_;
  acceptor.open(endpoint.protocol(), error);
  if (!error) acceptor.set_option(net::socket_base::reuse_address(true), error);
  if (!error) acceptor.bind(endpoint, error);
  if (!error) acceptor.listen(net::socket_base::max_listen_connections, error);
  if (error) return std::unexpected("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + error.message());
  return listener;
}

void Listener::run() { do_accept(); }

void Listener::stop() {
  boost::beast::error_code ignored;
  acceptor_.close(ignored);
}

unsigned short Listener::port() const {
  boost::beast::error_code ignored;
  return acceptor_.local_endpoint(ignored).port();
}

void Listener::do_accept() {
  acceptor_.async_accept(state_->strand, boost::beast::bind_front_handler(&Listener::on_accept, shared_from_this()));
}

void Listener::on_accept(boost::beast::error_code error, tcp::socket socket) {
  if (error) {
    fail(error, "accept");
    if (!acceptor_.is_open()) return;
  } else {
    std::make_shared<HttpSession>(std::move(socket), state_)->run();
  }
  do_accept();
}

}  // namespace quorvane::server
