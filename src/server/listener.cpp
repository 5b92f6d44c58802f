/*
 * Accepts loopback connections one at a time and hands each to an HttpSession. The listening
 * socket is either opened here or adopted from outside; run then starts a loop in which on_accept
 * places, refuses or drops the newcomer and asks for the next. The connection count and the list
 * of waiting sessions live in LoopbackState, where the sessions keep them current and the listener
 * reads them to decide who gets a place. Failed accepts pause the loop on a timer instead of
 * ending it.
 */
#include "server/listener.hpp"

#include <algorithm>
#include <cstdint>
#include <system_error>
#include <boost/beast/core/bind_handler.hpp>

#include "base/log.hpp"
#include "platform/listen_socket.hpp"
#include "server/http_session.hpp"

namespace quorvane::server {

namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// Waiting after a failed accept: the usual cause is running out of descriptors, which only the
// closing of other connections cures, and retrying at once would spin.
constexpr std::chrono::milliseconds kFirstBackoff{20};
// Caps the doubling in on_accept, so accepting is tried again at least about once a second however
// long the failures last.
constexpr std::chrono::milliseconds kLongestBackoff{1000};
constexpr std::chrono::seconds kReportInterval{10};

}  // namespace

// Members are initialised in the order the class declares them, so retry_ has to be declared
// before state_: it reads state->strand, which is gone once the pointer has been moved.
Listener::Listener(net::io_context& io, std::shared_ptr<LoopbackState> state)
    : acceptor_(io), retry_(state->strand), state_(std::move(state)) {}

// Each step runs only if those before it succeeded, so the message tells of the first failure.
// With port 0 the system picks a free port, which port() then reports.
std::expected<std::shared_ptr<Listener>, std::string> Listener::open(net::io_context& io,
                                                                     std::shared_ptr<LoopbackState> state,
                                                                     unsigned short port) {
  auto listener = std::make_shared<Listener>(io, std::move(state));
  const tcp::endpoint endpoint{net::ip::address_v4::loopback(), port};
  boost::beast::error_code error;
  tcp::acceptor& acceptor = listener->acceptor_;
  acceptor.open(endpoint.protocol(), error);
  if (!error) {
    // Both platform calls get the socket after it is opened and before it is bound to the port.
    const auto socket = static_cast<std::uintptr_t>(acceptor.native_handle());
    std::error_code claimed = platform::keep_from_children(socket);
    if (!claimed) claimed = platform::claim_port(socket);
    if (claimed) error.assign(claimed.value(), boost::system::system_category());
  }
  if (!error) acceptor.bind(endpoint, error);
  if (!error) acceptor.listen(net::socket_base::max_listen_connections, error);
  if (error) return std::unexpected("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + error.message());
  return listener;
}

std::expected<std::shared_ptr<Listener>, std::string> Listener::adopt(net::io_context& io,
                                                                      std::shared_ptr<LoopbackState> state,
                                                                      NativeSocket socket, unsigned short port) {
  auto listener = std::make_shared<Listener>(io, std::move(state));
  boost::beast::error_code error;
  // From here the acceptor owns the socket, so the error returns further down close it along with
  // the listener.
  listener->acceptor_.assign(tcp::v4(), socket, error);
  if (error) return std::unexpected("cannot take over the listening socket: " + error.message());
  // It came through exec open for us; from here on it is ours alone again.
  if (const std::error_code kept = platform::keep_from_children(static_cast<std::uintptr_t>(socket))) {
    return std::unexpected("cannot take over the listening socket: " + kept.message());
  }
  const tcp::endpoint bound = listener->acceptor_.local_endpoint(error);
  if (error || bound.address() != net::ip::address_v4::loopback() || (port != 0 && bound.port() != port)) {
    return std::unexpected(std::string{"the socket handed over is not listening on 127.0.0.1:"} + std::to_string(port));
  }
  return listener;
}

void Listener::run() { do_accept(); }

// Closing the acceptor aborts a pending accept, and both handlers test is_open, so one that was
// already queued does not start the loop again.
void Listener::stop() {
  boost::beast::error_code ignored;
  retry_.cancel();
  acceptor_.close(ignored);
}

// On success the acceptor no longer holds the socket and the caller must close it or pass it on;
// the accept loop ends as it does after stop().
std::optional<Listener::NativeSocket> Listener::release() {
  retry_.cancel();
  boost::beast::error_code error;
  const NativeSocket socket = acceptor_.release(error);
  if (error) return std::nullopt;
  return socket;
}

// Gives 0 when the acceptor has no socket, as after stop() or release().
unsigned short Listener::port() const {
  boost::beast::error_code ignored;
  return acceptor_.local_endpoint(ignored).port();
}

// New sockets are created on state_->strand, so their sessions' work runs there. The bound shared
// pointer keeps the listener alive while an accept is pending.
void Listener::do_accept() {
  acceptor_.async_accept(state_->strand, boost::beast::bind_front_handler(&Listener::on_accept, shared_from_this()));
}

void Listener::on_accept(boost::beast::error_code error, tcp::socket socket) {
  if (!acceptor_.is_open()) return;
  if (error) {
    if (error == net::error::operation_aborted) return;
    report_accept_failure(error);
    // From zero the waits run 20, 40, 80, 160, 320, 640 and then 1000 ms, since 1280 is cut to the
    // cap.
    backoff_ = std::clamp(backoff_ * 2, kFirstBackoff, kLongestBackoff);
    retry_.expires_after(backoff_);
    retry_.async_wait([self = shared_from_this()](boost::beast::error_code waited) {
      // Cancelling a timer does not call back a wait that has already expired, so the acceptor is
      // tested here too.
      if (!waited && self->acceptor_.is_open()) self->do_accept();
    });
    return;
  }
  backoff_ = {};
  if (state_->connections >= state_->limits.connections && !state_->waiting.empty()) {
    // Full: the connection that has waited longest for its request gives way, so sockets opened
    // and left waiting by another program cannot keep the user's browser out; a connection being
    // answered or a page is never touched.
    if (evicted_++ % 1000 == 0) base::log_debug("closed a waiting connection to make room: the server is full");
    // Sessions join the list at its end, so the front has waited longest. give_way lowers the
    // count at once: with a limit of 8 and 8 open it drops to 7, the next test lets the newcomer
    // in, and its session makes it 8 again.
    state_->waiting.front()->give_way();
  }
  if (state_->connections >= state_->limits.connections) {
    // Full of connections being answered: the newcomer goes, which keeps the backlog moving.
    if (refused_++ % 1000 == 0) base::log_debug("refused a connection: the server is full");
    boost::beast::error_code ignored;
    socket.close(ignored);
  } else if (platform::keep_from_children(static_cast<std::uintptr_t>(socket.native_handle()))) {
    boost::beast::error_code ignored;
    socket.close(ignored);
  } else {
    // The constructor takes the connection place, and the handlers run() starts keep the session
    // alive after this pointer is gone.
    std::make_shared<HttpSession>(std::move(socket), state_)->run();
  }
  do_accept();
}

void Listener::report_accept_failure(boost::beast::error_code error) {
  const auto now = std::chrono::steady_clock::now();
  // A default time point means nothing has been reported yet, so the first failure is logged at
  // once. Those in the next ten seconds are only counted, and the first one after that logs the
  // count and starts it again from zero.
  if (last_report_ != std::chrono::steady_clock::time_point{} && now - last_report_ < kReportInterval) {
    ++unreported_failures_;
    return;
  }
  std::string line = "cannot accept connections: " + error.message() + "; trying again shortly";
  if (unreported_failures_ > 0) line += " (" + std::to_string(unreported_failures_) + " more failures since the last report)";
  base::log_warn(line);
  last_report_ = now;
  unreported_failures_ = 0;
}

}  // namespace quorvane::server
