#include "server/http_session.hpp"

#include <boost/asio/dispatch.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <chrono>

#include "server/websocket_session.hpp"

namespace quorvane::server {

namespace beast = boost::beast;
namespace http = beast::http;

namespace {
// Pages only ever GET; anything larger is not a request of ours.
constexpr std::uint64_t kBodyLimit = 16 * 1024;
constexpr std::uint32_t kHeaderLimit = 16 * 1024;
constexpr auto kRequestTimeout = std::chrono::seconds(30);
}  // namespace

HttpSession::HttpSession(boost::asio::ip::tcp::socket&& socket, std::shared_ptr<LoopbackState> state)
    : stream_(std::move(socket)), state_(std::move(state)) {}

void HttpSession::run() {
  boost::asio::dispatch(stream_.get_executor(), beast::bind_front_handler(&HttpSession::do_read, shared_from_this()));
}

void HttpSession::do_read() {
  parser_.emplace();
  parser_->body_limit(kBodyLimit);
  parser_->header_limit(kHeaderLimit);
  stream_.expires_after(kRequestTimeout);
  http::async_read(stream_, buffer_, *parser_, beast::bind_front_handler(&HttpSession::on_read, shared_from_this()));
}

void HttpSession::on_read(beast::error_code error, std::size_t) {
  if (error == http::error::end_of_stream) return do_close();
  if (error) return fail(error, "http read");
  if (state_->stopped) return do_close();

  if (beast::websocket::is_upgrade(parser_->get())) {
    if (!request_allowed(state_->identity, parser_->get(), true)) return do_write(forbidden_response(parser_->get()));
    stream_.expires_never();
    std::make_shared<WebSocketSession>(stream_.release_socket(), state_)->run(parser_->release());
    return;
  }
  do_write(handle_http_request(state_->identity, state_->assets, parser_->get()));
}

void HttpSession::do_write(HttpResponse response) {
  const bool keep_alive = response.keep_alive();
  response_.emplace(std::move(response));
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
