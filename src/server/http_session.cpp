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
constexpr std::uint32_t kHeaderLimit = 8 * 1024;
// The WebSocket takes the upgrade request and what followed it in its own small buffer.
constexpr std::size_t kUpgradeBytesLimit = 1536;
}  // namespace

HttpSession::HttpSession(boost::asio::ip::tcp::socket&& socket, std::shared_ptr<LoopbackState> state)
    : stream_(std::move(socket)), state_(std::move(state)) {
  ++state_->connections;
}

HttpSession::~HttpSession() { --state_->connections; }

void HttpSession::run() {
  boost::asio::dispatch(stream_.get_executor(), beast::bind_front_handler(&HttpSession::do_read, shared_from_this()));
}

void HttpSession::do_read() {
  parser_.emplace();
  parser_->body_limit(kBodyLimit);
  parser_->header_limit(kHeaderLimit);
  // Until a request is complete the socket has proved nothing: a few seconds, then it goes.
  stream_.expires_after(state_->limits.request_time);
  http::async_read(stream_, buffer_, *parser_, beast::bind_front_handler(&HttpSession::on_read, shared_from_this()));
}

void HttpSession::on_read(beast::error_code error, std::size_t) {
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
  // Whatever the page sent after its request already belongs to the WebSocket, so it goes along.
  std::ostringstream bytes;
  bytes << request;
  std::string handed = bytes.str();
  const auto rest = buffer_.data();
  handed.append(static_cast<const char*>(rest.data()), rest.size());
  if (handed.size() > kUpgradeBytesLimit) {
    return do_write(closing_response(http::status::request_header_fields_too_large, "Request headers too large"));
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
