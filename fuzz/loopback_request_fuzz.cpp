// What a browser, a web page on another site or any local program can send the loopback server:
// raw HTTP requests (path, Host, token, Origin) and WebSocket invoke messages.
#include <brotli/encode.h>

#include <boost/beast/core/error.hpp>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assets/assets.hpp"
#include "base/text.hpp"
#include "protocol/messages.hpp"
#include "server/loopback_http.hpp"
#include "server/request_parser.hpp"

using namespace quorvane;

namespace {

// A one-page asset table, compressed the way the build compresses the front end.
assets::AssetTable page_table() {
  static const std::string page = "<!doctype html><title>Quorvane</title>";
  static std::vector<unsigned char> packed = [] {
    std::size_t size = BrotliEncoderMaxCompressedSize(page.size());
    std::vector<unsigned char> out(size);
    BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, page.size(),
                          reinterpret_cast<const std::uint8_t*>(page.data()), &size, out.data());
    out.resize(size);
    return out;
  }();
  static const assets::EmbeddedAsset table[] = {
      {"/index.html", "text/html; charset=utf-8", packed.data(), packed.size(), page.size()}};
  return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest{reinterpret_cast<const char*>(data) + 1, size - 1};
  if (data[0] & 1) {
    // A WebSocket text frame's payload: its depth is checked before it is parsed.
    if (protocol::nesting_within(rest, 32)) (void)protocol::parse_invoke(rest);
    return 0;
  }
  const server::ServerIdentity identity{47291, "0123456789abcdef0123456789abcdef"};
  server::RequestParser parser;
  parser.body_limit(1 << 16);
  parser.eager(true);
  boost::beast::error_code error;
  parser.put(boost::asio::buffer(rest.data(), rest.size()), error);
  if (error || !parser.is_header_done()) return 0;
  const auto& request = parser.get();
  (void)server::query_parameter({request.target().data(), request.target().size()}, "token");
  (void)base::escape_controls({request.target().data(), request.target().size()});
  (void)server::host_allowed(identity, request);
  (void)server::upgrade_allowed(identity, request);
  (void)server::request_allowed(identity, request, true);
  (void)server::handle_http_request(identity, page_table(), request);
  return 0;
}
