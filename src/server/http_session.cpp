#include "server/http_session.hpp"

#include <boost/asio/dispatch.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <sstream>

#include "server/websocket_session.hpp"

namespace quorvane::server {

namespace beast = boost::beast;
namespace http = beast::http;

namespace {
// Pages only ever GET; anything larger is not a request of ours.
constexpr std::uint64_t kBodyLimit = 16 * 1024;
// Whatever a browser sends: its headers carry every cookie any program on 127.0.0.1 has set, up to
// 180 of 4 KiB each. The server reads no cookie (RequestParser leaves them out), but has to get
// past them.
constexpr std::uint32_t kHeaderLimit = 1024 * 1024;
// A connection keeps this much of its read buffer between requests.
constexpr std::size_t kKeptReadBuffer = 16 * 1024;
constexpr std::size_t kFirstRead = 4096;
// The WebSocket takes the upgrade request and what followed it in its own small buffer.
constexpr std::size_t kUpgradeBytesLimit = 1536;
}  // namespace

HttpSession::HttpSession(boost::asio::ip::tcp::socket&& socket, std::shared_ptr<LoopbackState> state)
    : stream_(std::move(socket)), state_(std::move(state)) {
  ++state_->connections;
}

HttpSession::~HttpSession() {
  stop_waiting();
  if (counted_) --state_->connections;
}

void HttpSession::run() {
  boost::asio::dispatch(stream_.get_executor(), beast::bind_front_handler(&HttpSession::do_read, shared_from_this()));
}

void HttpSession::stop_waiting() {
  if (!waiting_) return;
  state_->waiting.erase(*waiting_);
  waiting_.reset();
}

void HttpSession::give_way() {
  stop_waiting();
  // Its place is the newcomer's at once; what is left of it ends with its cancelled read.
  if (counted_) --state_->connections;
  counted_ = false;
  beast::error_code ignored;
  stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
  stream_.cancel();
}

void HttpSession::do_read() {
  parser_.emplace();
  parser_->body_limit(kBodyLimit);
  parser_->header_limit(kHeaderLimit);
  stop_waiting();
  waiting_ = state_->waiting.insert(state_->waiting.end(), this);
  if (buffer_.size() > 0) return read_request();
  if (buffer_.capacity() > kKeptReadBuffer) buffer_.shrink_to_fit();
  // Nothing of a request yet: a connection that sends nothing soon goes, so idle sockets do not
  // sit on the places.
  stream_.expires_after(state_->limits.idle_time);
  stream_.async_read_some(buffer_.prepare(kFirstRead),
                          beast::bind_front_handler(&HttpSession::on_first_bytes, shared_from_this()));
}

void HttpSession::on_first_bytes(beast::error_code error, std::size_t bytes) {
  buffer_.commit(bytes);
  if (error) {
    stop_waiting();
    if (error == http::error::end_of_stream || error == boost::asio::error::eof) return do_close();
    return fail(error, "http read");
  }
  read_request();
}

void HttpSession::read_request() {
  // Until a request is complete the socket has proved nothing: a few seconds, then it goes.
  stream_.expires_after(state_->limits.request_time);
  http::async_read(stream_, buffer_, *parser_, beast::bind_front_handler(&HttpSession::on_read, shared_from_this()));
}

void HttpSession::on_read(beast::error_code error, std::size_t) {
  stop_waiting();
  if (error == http::error::end_of_stream) return do_close();
  if (error) {
    if (auto answer = unreadable_request_response(error)) return do_write(std::move(*answer));
    return fail(error, "http read");
  }
  if (state_->stopped) return do_close();

  if (beast::websocket::is_upgrade(parser_->get())) return upgrade();
  do_write(handle_http_request(state_->identity, state_->assets, parser_->get()));
}

void HttpSession::upgrade() {
  const HttpRequest& request = parser_->get();
  if (!request_allowed(state_->identity, request, true)) return do_write(forbidden_response(request));
  if (state_->pages.size() >= state_->limits.pages) {
    return do_write(closing_response(http::status::service_unavailable, "Too many pages are open"));
  }
  // The WebSocket reads the handshake again from a small buffer of its own, so it gets only the
  // fields a handshake is made of: the request has been checked, and cookies and the rest of what
  // a browser sends would not fit.
  http::request<http::empty_body> handshake{http::verb::get, boost::beast::string_view{kSocketPath.data(), kSocketPath.size()}, 11};
  for (const http::field field : {http::field::host, http::field::connection, http::field::upgrade,
                                  http::field::sec_websocket_key, http::field::sec_websocket_version}) {
    if (const auto found = request.find(field); found != request.end()) handshake.set(field, found->value());
  }
  std::ostringstream bytes;
  bytes << handshake;
  std::string handed = bytes.str();
  // Whatever the page sent after its request already belongs to the WebSocket, so it goes along.
  const auto rest = buffer_.data();
  handed.append(static_cast<const char*>(rest.data()), rest.size());
  if (handed.size() > kUpgradeBytesLimit) {
    return do_write(closing_response(http::status::bad_request, "Too much sent before the upgrade was answered"));
  }
  stream_.expires_never();
  std::make_shared<WebSocketSession>(stream_.release_socket(), state_)->run(handed);
}

void HttpSession::do_write(HttpResponse response) {
  const bool keep_alive = response.keep_alive();
  response_.emplace(std::move(response));
  stream_.expires_after(state_->limits.request_time);
  http::async_write(stream_, *response_,
                    beast::bind_front_handler(&HttpSession::on_write, shared_from_this(), keep_alive));
}

void HttpSession::on_write(bool keep_alive, beast::error_code error, std::size_t) {
  if (error) return fail(error, "http write");
  response_.reset();
  if (!keep_alive) return do_close();
  do_read();
}

void HttpSession::do_close() {
  beast::error_code ignored;
  stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
}

}  // namespace quorvane::server
