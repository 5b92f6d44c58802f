/*
 * Checks the access rules of the loopback server as plain function calls, with no socket opened.
 * Requests are built in memory, passed with a fixed identity to the allow checks or to the request
 * handler, and the verdict or response is compared with what is expected. Most tests are tables
 * whose rows carry a label or an error, traced on failure so that the row can be found. The last
 * test leaves the fixed identity aside and looks at freshly made tokens.
 */
#include "server/loopback_http.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorvane::server {
namespace {

namespace http = boost::beast::http;

// The port is repeated in kHost, kOrigin and the connect-src text expected further down, so a new
// port has to be entered in all of them. The near-miss tokens in the tables are likewise written
// out from this one.
const ServerIdentity kServer{43117, "0123456789abcdef0123456789abcdef"};
const std::string kHost = "127.0.0.1:43117";
const std::string kOrigin = "http://127.0.0.1:43117";

// Leaving out headers gives the right Host, while passing an explicit {} gives a request with no
// Host at all; the "no host" row depends on that difference.
HttpRequest make_request(const std::string& target, std::vector<std::pair<http::field, std::string>> headers = {{http::field::host, kHost}}) {
  HttpRequest request{http::verb::get, target, 11};
  // insert appends where set would replace, so a field listed twice really is sent twice. With
  // set, the rows with two hosts or two origins would shrink to one.
  for (const auto& [field, value] : headers) request.insert(field, value);
  return request;
}

// No Upgrade or Connection header is added, so the allowed rows show that the checks judge the
// target, Host and Origin alone.
HttpRequest upgrade(const std::string& target, std::vector<std::pair<http::field, std::string>> headers = {
                                                   {http::field::host, kHost}, {http::field::origin, kOrigin}}) {
  return make_request(target, std::move(headers));
}

TEST(LoopbackAccess, OnlyTheSocketWithTokenOwnHostAndOwnOriginGetsIn) {
  const std::string token = "token=" + kServer.token;
  struct Case {
    const char* what;
    HttpRequest request;
    bool allowed;
  };
  // The wrong token differs from the right one in its last digit only, f to e. In the encoded row
  // %30 stands for 0, so decoding would yield the right token; it is refused because the token has
  // to appear literally.
  const Case cases[] = {
      {"own socket", upgrade("/ws?" + token), true},
      {"token among other parameters", upgrade("/ws?a=1&" + token + "&b=2"), true},
      {"missing token", upgrade("/ws"), false},
      {"wrong token", upgrade("/ws?token=0123456789abcdef0123456789abcdee"), false},
      {"token prefix only", upgrade("/ws?token=0123456789abcdef"), false},
      {"empty token", upgrade("/ws?token="), false},
      {"token encoded", upgrade("/ws?token=%30123456789abcdef0123456789abcdef"), false},
      {"cookie instead of token",
       upgrade("/ws", {{http::field::host, kHost}, {http::field::origin, kOrigin}, {http::field::cookie, "t=" + kServer.token}}),
       false},
      {"another path", upgrade("/?" + token), false},
      {"a path below /ws", upgrade("/ws/x?" + token), false},
      {"foreign origin", upgrade("/ws?" + token, {{http::field::host, kHost}, {http::field::origin, "http://evil.example"}}), false},
      {"another port's origin",
       upgrade("/ws?" + token, {{http::field::host, kHost}, {http::field::origin, "http://127.0.0.1:9999"}}), false},
      {"null origin", upgrade("/ws?" + token, {{http::field::host, kHost}, {http::field::origin, "null"}}), false},
      {"no origin", upgrade("/ws?" + token, {{http::field::host, kHost}}), false},
      {"two origins",
       upgrade("/ws?" + token, {{http::field::host, kHost}, {http::field::origin, kOrigin}, {http::field::origin, "http://evil.example"}}),
       false},
      {"foreign host", upgrade("/ws?" + token, {{http::field::host, "evil.example:43117"}, {http::field::origin, kOrigin}}), false},
      {"localhost is another name", upgrade("/ws?" + token, {{http::field::host, "localhost:43117"}, {http::field::origin, kOrigin}}), false},
      {"host with a trailing dot", upgrade("/ws?" + token, {{http::field::host, "127.0.0.1.:43117"}, {http::field::origin, kOrigin}}), false},
      {"two hosts",
       upgrade("/ws?" + token, {{http::field::host, kHost}, {http::field::host, "evil.example"}, {http::field::origin, kOrigin}}),
       false},
      {"second host the right one",
       upgrade("/ws?" + token, {{http::field::host, "evil.example"}, {http::field::host, kHost}, {http::field::origin, kOrigin}}),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(upgrade_allowed(kServer, c.request), c.allowed);
    // With true as its last argument, request_allowed has to give the same verdict as
    // upgrade_allowed for each row.
    EXPECT_EQ(request_allowed(kServer, c.request, true), c.allowed);
  }
}

TEST(LoopbackAccess, TheFilesArePublicButOnlyUnderTheServersOwnName) {
  struct Case {
    const char* what;
    HttpRequest request;
    bool allowed;
  };
  // In the last row both Host values are correct and the request is still refused: a repeated
  // header is enough, whatever it says.
  const Case cases[] = {
      {"no token needed", make_request("/"), true},
      {"any route", make_request("/assets/x.js"), true},
      {"foreign host", make_request("/", {{http::field::host, "evil.example:43117"}}), false},
      {"host without the port", make_request("/", {{http::field::host, "127.0.0.1"}}), false},
      {"no host", make_request("/", {}), false},
      {"two hosts", make_request("/", {{http::field::host, kHost}, {http::field::host, kHost}}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(host_allowed(kServer, c.request), c.allowed);
    // Compares two booleans: 403 must come back exactly when the host is refused. Any other status
    // passes for an allowed row.
    EXPECT_EQ(handle_http_request(kServer, {}, c.request).result() == http::status::forbidden, !c.allowed);
  }
}

TEST(LoopbackAccess, ThePageIsNeverStoredNeverFramedAndSetsNoCookie) {
  const HttpResponse page = handle_http_request(kServer, {}, make_request("/?token=" + kServer.token));
  ASSERT_EQ(page.result(), http::status::ok);
  EXPECT_EQ(page[http::field::content_type], "text/html");
  // Indexing a missing field yields an empty string, so absence is tested with find.
  EXPECT_EQ(page.find(http::field::set_cookie), page.end());
  EXPECT_EQ(page[http::field::cache_control], "no-store");
  EXPECT_EQ(page["X-Frame-Options"], "DENY");
  EXPECT_EQ(page["Referrer-Policy"], "no-referrer");
  const std::string policy{page["Content-Security-Policy"]};
  EXPECT_EQ(policy, content_security_policy(kServer));
  // The closing semicolon pins the end of a directive: "script-src 'self' https:;" would no longer
  // contain "script-src 'self';".
  for (const char* part : {"default-src 'none'", "script-src 'self';", "style-src 'self';", "frame-ancestors 'none'",
                           "connect-src 'self' ws://127.0.0.1:43117;"}) {
    EXPECT_NE(policy.find(part), std::string::npos) << part;
  }
  for (const char* loophole : {"unsafe-inline", "unsafe-eval", "*"}) EXPECT_EQ(policy.find(loophole), std::string::npos) << loophole;
}

TEST(LoopbackAccess, OnlyGetAndHeadAreServedAndTheSocketPathOnlyUpgrades) {
  HttpRequest post = make_request("/");
  post.method(http::verb::post);
  EXPECT_EQ(handle_http_request(kServer, {}, post).result(), http::status::method_not_allowed);

  HttpRequest head = make_request("/");
  head.method(http::verb::head);
  const HttpResponse response = handle_http_request(kServer, {}, head);
  EXPECT_EQ(response.result(), http::status::ok);
  EXPECT_TRUE(response.body().empty());
  // HEAD sends no body but must not announce a length of zero.
  EXPECT_NE(response[http::field::content_length], "0");

  // Even the right token does not turn a plain GET on the socket path into a page; the answer is
  // 426.
  EXPECT_EQ(handle_http_request(kServer, {}, make_request("/ws?token=" + kServer.token)).result(),
            http::status::upgrade_required);
}

// Errors about what the client sent map to a status. A stream that ended, timed out or was reset
// maps to nullopt, meaning no response is made.
TEST(LoopbackAccess, UnreadableRequestsAreAnsweredWithTheirStatusAndClosed) {
  struct Case {
    boost::beast::error_code error;
    std::optional<http::status> status;
  };
  const Case cases[] = {
      {http::error::header_limit, http::status::request_header_fields_too_large},
      {http::error::body_limit, http::status::payload_too_large},
      {http::error::bad_method, http::status::bad_request},
      {http::error::bad_field, http::status::bad_request},
      {http::error::bad_line_ending, http::status::bad_request},
      {http::error::end_of_stream, std::nullopt},
      {http::error::partial_message, std::nullopt},
      {boost::beast::error::timeout, std::nullopt},
      {boost::asio::error::connection_reset, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error.message());
    const auto answer = unreadable_request_response(c.error);
    // Comparing presence first makes both dereferences below valid: once the empty answers are
    // skipped, the expected status is known to exist too.
    ASSERT_EQ(answer.has_value(), c.status.has_value());
    if (!answer) continue;
    EXPECT_EQ(answer->result(), *c.status);
    EXPECT_FALSE(answer->keep_alive());
  }
}

// 32 hex digits of 4 bits each make 128 bits, so two random tokens being equal by chance is
// practically impossible.
TEST(LoopbackAccess, TokensAre128BitHexAndFresh) {
  const std::string a = random_token();
  const std::string b = random_token();
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
  EXPECT_EQ(ServerIdentity({8080, a}).url(), "http://127.0.0.1:8080/?token=" + a);
}

}  // namespace
}  // namespace quorvane::server
