// The loopback server over real sockets on 127.0.0.1: who gets in, and that each page receives a
// command's events and result in the order the back end produced them.
#include "server/loopback_server.hpp"

#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace quorvane::server {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using nlohmann::json;

// Plays the back end: "stream" emits its events from a worker thread, as a read does, and then
// answers; "hold" keeps its responder for the test to complete later.
struct FakeBackEnd {
  std::shared_ptr<protocol::EventEmitter> emitter;
  std::mutex mutex;
  std::vector<protocol::ResponderPtr> held;
  std::vector<std::thread> workers;
  int calls = 0;

  bridge::CommandHandler handler() {
    return [this](std::string_view command, std::string_view, protocol::ResponderPtr responder) {
      std::lock_guard lock(mutex);
      ++calls;
      if (command == "stream") {
        workers.emplace_back([this, responder] {
          for (int i = 0; i < 50; ++i) emitter->emit("read-batch", R"({"players":[)" + std::to_string(i) + "]}");
          emitter->emit("read-done", "null");
          responder->resolve(R"({"count":50})");
        });
        return true;
      }
      if (command == "hold") {
        held.push_back(responder);
        return true;
      }
      return false;
    };
  }
  ~FakeBackEnd() {
    for (auto& worker : workers) worker.join();
  }
};

class LoopbackServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = LoopbackServer::start(io_, {}, {backend_.handler()}, {});
    ASSERT_TRUE(started.has_value()) << started.error();
    server_ = std::move(*started);
    backend_.emitter = server_->emitter();
    thread_ = std::thread([this] { io_.run(); });
  }
  void TearDown() override {
    if (server_) server_->stop();
    io_.stop();
    if (thread_.joinable()) thread_.join();
  }

  const ServerIdentity& id() const { return server_->identity(); }

  http::response<http::string_body> get(const std::string& target, const std::string& host,
                                        const std::string& cookie = "") {
    net::io_context io;
    tcp::socket socket(io);
    socket.connect({net::ip::address_v4::loopback(), id().port});
    http::request<http::empty_body> request{http::verb::get, target, 11};
    request.set(http::field::host, host);
    if (!cookie.empty()) request.set(http::field::cookie, cookie);
    http::write(socket, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(socket, buffer, response);
    return response;
  }

  struct Page {
    net::io_context io;
    websocket::stream<tcp::socket> ws{io};

    void send(const json& message) { ws.write(net::buffer(message.dump())); }
    json receive() {
      beast::flat_buffer buffer;
      ws.read(buffer);
      return json::parse(beast::buffers_to_string(buffer.data()));
    }
    // Every message up to and including the answer to id.
    std::vector<json> until_answer(int id) {
      std::vector<json> seen;
      do seen.push_back(receive());
      while (seen.back()["type"] == "event" || seen.back()["id"] != id);
      return seen;
    }
  };

  // Opens the page's WebSocket; the handshake error, if any, is returned.
  beast::error_code open_page(Page& page, const std::string& origin, const std::string& target) {
    beast::error_code error;
    page.ws.next_layer().connect({net::ip::address_v4::loopback(), id().port}, error);
    if (error) return error;
    page.ws.set_option(websocket::stream_base::decorator(
        [origin](websocket::request_type& request) { request.set(http::field::origin, origin); }));
    page.ws.handshake(id().host(), target, error);
    return error;
  }
  beast::error_code open_page(Page& page) { return open_page(page, id().origin(), "/ws?token=" + id().token); }

  net::io_context io_;
  FakeBackEnd backend_;
  std::unique_ptr<LoopbackServer> server_;
  std::thread thread_;
};

TEST_F(LoopbackServerTest, ListensOnLoopbackOnly) {
  net::io_context io;
  // Any other address of the loopback range reaches a server bound to every interface; ours refuses.
  tcp::socket other(io);
  beast::error_code error;
  other.connect({net::ip::make_address_v4("127.0.0.2"), id().port}, error);
  EXPECT_EQ(error, net::error::connection_refused);

  tcp::socket own(io);
  own.connect({net::ip::address_v4::loopback(), id().port}, error);
  EXPECT_FALSE(error) << error.message();
  EXPECT_NE(id().port, 0);
}

TEST_F(LoopbackServerTest, ServesThePageOnlyWithTokenAndOwnHost) {
  EXPECT_EQ(get("/", id().host()).result(), http::status::forbidden);
  EXPECT_EQ(get("/?token=" + std::string(32, '0'), id().host()).result(), http::status::forbidden);
  EXPECT_EQ(get("/?token=" + id().token, "attacker.example:" + std::to_string(id().port)).result(),
            http::status::forbidden);

  const auto page = get("/?token=" + id().token, id().host());
  ASSERT_EQ(page.result(), http::status::ok);
  EXPECT_EQ(page[http::field::content_type], "text/html");
  const std::string cookie{page[http::field::set_cookie]};
  EXPECT_EQ(get("/assets/some-script.js", id().host(), cookie.substr(0, cookie.find(';'))).result(), http::status::ok);
}

TEST_F(LoopbackServerTest, RefusedWebSocketsNeverReachTheCommands) {
  Page foreign_origin, no_token, wrong_host;
  EXPECT_EQ(open_page(foreign_origin, "http://attacker.example", "/ws?token=" + id().token),
            websocket::error::upgrade_declined);
  EXPECT_EQ(open_page(no_token, id().origin(), "/ws"), websocket::error::upgrade_declined);

  wrong_host.ws.next_layer().connect({net::ip::address_v4::loopback(), id().port});
  wrong_host.ws.set_option(websocket::stream_base::decorator(
      [this](websocket::request_type& request) { request.set(http::field::origin, id().origin()); }));
  beast::error_code error;
  wrong_host.ws.handshake("localhost:" + std::to_string(id().port), "/ws?token=" + id().token, error);
  EXPECT_EQ(error, websocket::error::upgrade_declined);
  EXPECT_EQ(backend_.calls, 0);
}

TEST_F(LoopbackServerTest, EventsReachThePageBeforeTheResultInEmissionOrder) {
  Page page;
  ASSERT_FALSE(open_page(page));
  page.send({{"type", "invoke"}, {"id", 7}, {"command", "stream"}, {"args", json::object()}});
  const std::vector<json> seen = page.until_answer(7);
  ASSERT_EQ(seen.size(), 52u);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(seen[i]["event"], "read-batch");
    EXPECT_EQ(seen[i]["payload"]["players"][0], i);
  }
  EXPECT_EQ(seen[50]["event"], "read-done");
  EXPECT_TRUE(seen[50]["payload"].is_null());
  EXPECT_EQ(seen[51], json({{"type", "resolve"}, {"id", 7}, {"value", {{"count", 50}}}}));
}

TEST_F(LoopbackServerTest, UnknownCommandIsRejectedAsNotFound) {
  Page page;
  ASSERT_FALSE(open_page(page));
  page.send({{"type", "invoke"}, {"id", "a1"}, {"command", "read_playerz"}});
  EXPECT_EQ(page.receive(), json({{"type", "reject"}, {"id", "a1"}, {"error", "command read_playerz not found"}}));
  page.send({{"type", "invoke"}, {"id", 2}});
  EXPECT_EQ(page.receive()["type"], "reject");
}

TEST_F(LoopbackServerTest, EventsGoToEveryPageAndAResultOnlyToItsOwn) {
  Page first, second;
  ASSERT_FALSE(open_page(first));
  ASSERT_FALSE(open_page(second));
  first.send({{"type", "invoke"}, {"id", 1}, {"command", "stream"}});
  EXPECT_EQ(first.until_answer(1).size(), 52u);
  // The second page saw the same 51 events; its next message is the answer to its own command.
  for (int i = 0; i < 51; ++i) EXPECT_EQ(second.receive()["type"], "event");
  second.send({{"type", "invoke"}, {"id", 9}, {"command", "nope"}});
  EXPECT_EQ(second.receive()["id"], 9);
}

TEST_F(LoopbackServerTest, ClosedPageLosesItsPendingResultAndTheServerGoesOn) {
  {
    Page leaving;
    ASSERT_FALSE(open_page(leaving));
    leaving.send({{"type", "invoke"}, {"id", 1}, {"command", "hold"}});
    for (int tries = 0; tries < 200; ++tries) {
      {
        std::lock_guard lock(backend_.mutex);
        if (!backend_.held.empty()) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    leaving.ws.close(websocket::close_code::going_away);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  {
    std::lock_guard lock(backend_.mutex);
    ASSERT_EQ(backend_.held.size(), 1u);
    backend_.held[0]->resolve(R"({"late":true})");
  }
  Page staying;
  ASSERT_FALSE(open_page(staying));
  staying.send({{"type", "invoke"}, {"id", 3}, {"command", "stream"}});
  EXPECT_EQ(staying.until_answer(3).back()["value"]["count"], 50);
}

}  // namespace
}  // namespace quorvane::server
