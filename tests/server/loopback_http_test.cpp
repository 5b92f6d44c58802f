#include "server/loopback_http.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorvane::server {
namespace {

namespace http = boost::beast::http;

const ServerIdentity kServer{43117, "0123456789abcdef0123456789abcdef"};

HttpRequest make_request(const std::string& target, const std::string& host = "127.0.0.1:43117",
                         const std::string& cookie = "", const std::string& origin = "") {
  HttpRequest request{http::verb::get, target, 11};
  if (!host.empty()) request.set(http::field::host, host);
  if (!cookie.empty()) request.set(http::field::cookie, cookie);
  if (!origin.empty()) request.set(http::field::origin, origin);
  return request;
}

TEST(LoopbackAccess, OnlyRequestsWithTokenAndOwnHostAndOriginGetIn) {
  const std::string token = "token=" + kServer.token;
  const std::string cookie = "quorvane_token_43117=" + kServer.token;
  struct Case {
    const char* what;
    HttpRequest request;
    bool websocket;
    bool allowed;
  };
  const Case cases[] = {
      {"token in the query", make_request("/?" + token), false, true},
      {"token among other parameters", make_request("/ws?a=1&" + token + "&b=2"), false, true},
      {"token in the cookie", make_request("/assets/x.js", "127.0.0.1:43117", "theme=dark; " + cookie), false, true},
      {"missing token", make_request("/"), false, false},
      {"wrong token", make_request("/?token=0123456789abcdef0123456789abcdee"), false, false},
      {"token prefix only", make_request("/?token=0123456789abcdef"), false, false},
      {"empty token", make_request("/?token="), false, false},
      {"cookie of another port", make_request("/", "127.0.0.1:43117", "quorvane_token_43118=" + kServer.token), false, false},
      {"foreign Host", make_request("/?" + token, "evil.example:43117"), false, false},
      {"localhost is another name", make_request("/?" + token, "localhost:43117"), false, false},
      {"Host without the port", make_request("/?" + token, "127.0.0.1"), false, false},
      {"no Host at all", make_request("/?" + token, ""), false, false},
      {"WebSocket from own origin", make_request("/ws?" + token, "127.0.0.1:43117", "", "http://127.0.0.1:43117"), true, true},
      {"WebSocket with cookie only", make_request("/ws", "127.0.0.1:43117", cookie, "http://127.0.0.1:43117"), true, true},
      {"WebSocket from foreign origin", make_request("/ws?" + token, "127.0.0.1:43117", "", "http://evil.example"), true, false},
      {"WebSocket from another port", make_request("/ws?" + token, "127.0.0.1:43117", "", "http://127.0.0.1:9999"), true, false},
      {"WebSocket without Origin", make_request("/ws?" + token), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(request_allowed(kServer, c.request, c.websocket), c.allowed);
  }
}

TEST(LoopbackAccess, RefusedRequestGets403AndNoCookie) {
  const assets::EmbeddedAsset none[] = {{"/index.html", "text/html", nullptr, 0, 0}};
  const HttpResponse response = handle_http_request(kServer, none, make_request("/?token=nope"));
  EXPECT_EQ(response.result(), http::status::forbidden);
  EXPECT_EQ(response.find(http::field::set_cookie), response.end());
  EXPECT_EQ(response.body().find("html"), std::string::npos);
}

TEST(LoopbackAccess, FirstPageLoadSetsTheCookieThatLetsLaterRequestsIn) {
  const HttpResponse first = handle_http_request(kServer, {}, make_request("/?token=" + kServer.token));
  ASSERT_EQ(first.result(), http::status::ok);
  const std::string set_cookie{first[http::field::set_cookie]};
  EXPECT_EQ(set_cookie.rfind("quorvane_token_43117=" + kServer.token + ";", 0), 0u) << set_cookie;
  EXPECT_NE(set_cookie.find("HttpOnly"), std::string::npos);
  EXPECT_NE(set_cookie.find("SameSite=Strict"), std::string::npos);
  EXPECT_EQ(first[http::field::content_type], "text/html");

  const std::string cookie = set_cookie.substr(0, set_cookie.find(';'));
  const HttpResponse later = handle_http_request(kServer, {}, make_request("/deep/route", "127.0.0.1:43117", cookie));
  EXPECT_EQ(later.result(), http::status::ok);
  EXPECT_EQ(later.find(http::field::set_cookie), later.end());
}

TEST(LoopbackAccess, OnlyGetAndHeadAreServed) {
  HttpRequest post = make_request("/?token=" + kServer.token);
  post.method(http::verb::post);
  EXPECT_EQ(handle_http_request(kServer, {}, post).result(), http::status::method_not_allowed);

  HttpRequest head = make_request("/?token=" + kServer.token);
  head.method(http::verb::head);
  const HttpResponse response = handle_http_request(kServer, {}, head);
  EXPECT_EQ(response.result(), http::status::ok);
  EXPECT_TRUE(response.body().empty());
  EXPECT_NE(response[http::field::content_length], "0");
}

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
