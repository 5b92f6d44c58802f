// The loopback server over real sockets on 127.0.0.1: who gets in, and that each page receives a
// command's events and result in the order the back end produced them.
#include "server/loopback_server.hpp"

#include <gtest/gtest.h>
#include <poll.h>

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

#include "protocol/columnar.hpp"
#include "protocol/messages.hpp"
#include "protocol/wire.hpp"

namespace quorvane::server {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using nlohmann::json;

// Plays the back end: "stream" emits its events from a worker thread, as a read does, and then
// answers; "now" answers before its handler returns; "hold" keeps its responder for the test to
// complete later.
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
      if (command == "now") {
        responder->resolve(R"({"now":true})");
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
  void SetUp() override { start({}); }
  // Starts (or restarts) the server with these limits.
  void start(LoopbackLimits limits) {
    TearDown();
    io_.restart();
    LoopbackOptions options;
    options.limits = limits;
    auto started = LoopbackServer::start(io_, {}, {backend_.handler()}, std::move(options));
    ASSERT_TRUE(started.has_value()) << started.error();
    server_ = std::move(*started);
    backend_.emitter = server_->emitter();
    thread_ = std::thread([this] { io_.run(); });
  }
  void TearDown() override {
    if (server_) server_->stop();
    io_.stop();
    if (thread_.joinable()) thread_.join();
    server_.reset();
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

TEST_F(LoopbackServerTest, ServesThePublicPageUnderItsOwnNameOnlyAndSetsNoCookie) {
  EXPECT_EQ(get("/?token=" + id().token, "attacker.example:" + std::to_string(id().port)).result(),
            http::status::forbidden);
  for (const std::string& target : std::vector<std::string>{"/", "/?token=" + id().token, "/assets/some-script.js"}) {
    const auto page = get(target, id().host());
    ASSERT_EQ(page.result(), http::status::ok) << target;
    EXPECT_EQ(page.find(http::field::set_cookie), page.end()) << target;
    EXPECT_EQ(page["X-Frame-Options"], "DENY");
  }
}

TEST_F(LoopbackServerTest, RefusedWebSocketsNeverReachTheCommands) {
  Page foreign_origin, no_token, wrong_host;
  EXPECT_EQ(open_page(foreign_origin, "http://attacker.example", "/ws?token=" + id().token),
            websocket::error::upgrade_declined);
  EXPECT_EQ(open_page(no_token, id().origin(), "/ws"), websocket::error::upgrade_declined);
  Page other_path;
  EXPECT_EQ(open_page(other_path, id().origin(), "/?token=" + id().token), websocket::error::upgrade_declined);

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

// A page that asks for compact batches gets each read-batch as one binary message of the compact
// form; a page that does not gets the same batch as the JSON event, as before.
TEST_F(LoopbackServerTest, EachPageGetsReadBatchesInTheFormItAskedFor) {
  Page compact, plain;
  ASSERT_FALSE(open_page(compact));
  ASSERT_FALSE(open_page(plain));
  compact.send({{"type", "batches"}, {"form", "columnar"}});
  // Answered after the request before it was handled.
  compact.send({{"type", "invoke"}, {"id", 1}, {"command", "now"}});
  ASSERT_EQ(compact.receive()["id"], 1);
  std::vector<reader::PlayerRecord> players(2);
  players[0].uid = 7;
  players[0].name = "Ana";
  players[1].uid = 8;
  backend_.emitter->emit_batch(players);

  beast::flat_buffer buffer;
  compact.ws.read(buffer);
  EXPECT_TRUE(compact.ws.got_binary());
  std::string bytes;
  ASSERT_TRUE(protocol::append_columnar_batch(bytes, players));
  EXPECT_EQ(beast::buffers_to_string(buffer.data()), bytes);
  EXPECT_EQ(plain.receive(), json::parse(protocol::event_message(protocol::kReadBatchEvent,
                                                                 protocol::to_json(protocol::ReadBatch{players}))));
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

// A plain TCP connection to the server, for what no well-behaved client sends.
struct RawClient {
  net::io_context io;
  tcp::socket socket{io};

  explicit RawClient(unsigned short port) { socket.connect({net::ip::address_v4::loopback(), port}); }
  void write(std::string_view bytes) { net::write(socket, net::buffer(bytes)); }
  // Everything the server sends until it closes the connection or `wait` passes without a byte;
  // closed tells which.
  struct Received {
    std::string bytes;
    bool closed = false;
  };
  Received read_until_closed(std::chrono::milliseconds wait) {
    Received received;
    while (true) {
      pollfd watched{socket.native_handle(), POLLIN, 0};
      if (::poll(&watched, 1, static_cast<int>(wait.count())) <= 0) return received;
      char buffer[4096];
      beast::error_code error;
      const std::size_t got = socket.read_some(net::buffer(buffer), error);
      received.bytes.append(buffer, got);
      if (error) {
        received.closed = true;
        return received;
      }
    }
  }
};

// A client-to-server text frame as RFC 6455 lays it out: FIN and text opcode, the mask bit with a
// 7- or 16-bit length, the masking key, then the payload XORed with it.
std::string masked_text_frame(std::string_view payload) {
  std::string frame{"\x81"};
  if (payload.size() < 126) {
    frame.push_back(static_cast<char>(0x80 | payload.size()));
  } else {
    frame.push_back(static_cast<char>(0x80 | 126));
    frame.push_back(static_cast<char>(payload.size() >> 8));
    frame.push_back(static_cast<char>(payload.size() & 0xFF));
  }
  const char key[4] = {0x12, 0x34, 0x56, 0x78};
  frame.append(key, 4);
  for (std::size_t i = 0; i < payload.size(); ++i) frame.push_back(static_cast<char>(payload[i] ^ key[i % 4]));
  return frame;
}

template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds within = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + within;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

TEST_F(LoopbackServerTest, BytesSentRightAfterTheUpgradeRequestReachTheSocket) {
  RawClient client(id().port);
  const std::string request = "GET /ws?token=" + id().token + " HTTP/1.1\r\nHost: " + id().host() +
                              "\r\nOrigin: " + id().origin() +
                              "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: "
                              "dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
  // One write: the invoke's frame travels in the same segment as the request.
  client.write(request + masked_text_frame(R"({"type":"invoke","id":5,"command":"nope"})"));
  const auto received = client.read_until_closed(std::chrono::milliseconds(2000));
  EXPECT_EQ(received.bytes.rfind("HTTP/1.1 101", 0), 0u) << received.bytes;
  EXPECT_NE(received.bytes.find(R"({"type":"reject","id":5,"error":"command nope not found"})"), std::string::npos)
      << received.bytes;
}

TEST_F(LoopbackServerTest, UnreadableRequestsGetAStatusAndAClose) {
  struct Case {
    const char* what;
    std::string request;
    const char* status_line;
  };
  const Case cases[] = {
      {"oversized headers", "GET / HTTP/1.1\r\nHost: " + id().host() + "\r\nX-Pad: " + std::string(1100 * 1024, 'a') + "\r\n\r\n",
       "HTTP/1.1 431"},
      {"oversized body", "GET / HTTP/1.1\r\nHost: " + id().host() + "\r\nContent-Length: 100000\r\n\r\n", "HTTP/1.1 413"},
      {"malformed request line", "GET\x01/ HTTP/1.1\r\nHost: " + id().host() + "\r\n\r\n", "HTTP/1.1 400"},
      {"two Host headers", "GET / HTTP/1.1\r\nHost: " + id().host() + "\r\nHost: " + id().host() + "\r\n\r\n",
       "HTTP/1.1 403"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawClient client(id().port);
    client.write(c.request);
    const auto received = client.read_until_closed(std::chrono::milliseconds(3000));
    EXPECT_EQ(received.bytes.rfind(c.status_line, 0), 0u) << received.bytes.substr(0, 200);
    EXPECT_TRUE(received.closed);
  }
}

TEST_F(LoopbackServerTest, ASocketThatDoesNotFinishItsRequestIsClosedSoon) {
  LoopbackLimits limits;
  limits.request_time = std::chrono::milliseconds(300);
  start(limits);
  RawClient slow(id().port);
  slow.write("GET / HTTP/1.1\r\nHost: ");
  const auto received = slow.read_until_closed(std::chrono::milliseconds(5000));
  EXPECT_TRUE(received.closed);
  EXPECT_TRUE(eventually([&] { return server_->stats().connections == 0; }));
}

TEST_F(LoopbackServerTest, ConnectionsAndPagesAreCappedAndPagesStillWork) {
  LoopbackLimits limits;
  limits.connections = 3;
  limits.pages = 2;
  start(limits);
  Page first, second, third;
  ASSERT_FALSE(open_page(first));
  ASSERT_FALSE(open_page(second));
  EXPECT_EQ(open_page(third), websocket::error::upgrade_declined);

  std::vector<std::unique_ptr<RawClient>> idle;
  for (int i = 0; i < 3; ++i) idle.push_back(std::make_unique<RawClient>(id().port));
  ASSERT_TRUE(eventually([&] { return server_->stats().connections == 3; }));
  // A newcomer takes the place of the connection that has waited longest, never the other way.
  RawClient over(id().port);
  EXPECT_TRUE(idle[0]->read_until_closed(std::chrono::milliseconds(3000)).closed);
  over.write("GET / HTTP/1.1\r\nHost: " + id().host() + "\r\n\r\n");
  EXPECT_EQ(over.read_until_closed(std::chrono::milliseconds(500)).bytes.rfind("HTTP/1.1 200", 0), 0u);

  // The pages already open are not affected.
  first.send({{"type", "invoke"}, {"id", 1}, {"command", "nope"}});
  EXPECT_EQ(first.receive()["id"], 1);
  const auto stats = server_->stats();
  EXPECT_EQ(stats.pages, 2u);
  EXPECT_EQ(stats.connections, 3u);
}

// Another program's sockets, all holding places: idle ones, kept-alive ones between requests and
// ones that never finish their headers. The user's browser still gets its page and its socket.
TEST_F(LoopbackServerTest, WhenEveryPlaceIsTakenTheLongestWaitingGivesWayToTheUser) {
  LoopbackLimits limits;
  limits.connections = 8;
  start(limits);
  std::vector<std::unique_ptr<RawClient>> others;
  for (int i = 0; i < 4; ++i) {
    others.push_back(std::make_unique<RawClient>(id().port));
    others.back()->write("GET / HTTP/1.1\r\nHost: " + id().host() + "\r\n\r\n");
    EXPECT_FALSE(others.back()->read_until_closed(std::chrono::milliseconds(300)).closed);
  }
  for (int i = 0; i < 30; ++i) {
    others.push_back(std::make_unique<RawClient>(id().port));
    others.back()->write("GET / HTTP/1.1\r\nHost: ");
  }
  ASSERT_TRUE(eventually([&] { return server_->stats().connections == 8; }));
  EXPECT_EQ(get("/", id().host()).result(), http::status::ok);
  Page page;
  ASSERT_FALSE(open_page(page));
  page.send({{"type", "invoke"}, {"id", 1}, {"command", "nope"}});
  EXPECT_EQ(page.receive()["id"], 1);
  EXPECT_LE(server_->stats().connections, 8u);
}

TEST_F(LoopbackServerTest, AKeptAliveConnectionThatSendsNothingMoreIsClosedSoon) {
  LoopbackLimits limits;
  limits.idle_time = std::chrono::milliseconds(300);
  start(limits);
  RawClient kept(id().port);
  kept.write("GET / HTTP/1.1\r\nHost: " + id().host() + "\r\n\r\n");
  const auto received = kept.read_until_closed(std::chrono::milliseconds(5000));
  EXPECT_EQ(received.bytes.rfind("HTTP/1.1 200", 0), 0u);
  EXPECT_TRUE(received.closed);
  EXPECT_TRUE(eventually([&] { return server_->stats().connections == 0; }));
}

// Every program on 127.0.0.1 sets cookies for the host, whatever its port, and the browser sends
// them all to every port in one header: the page and its socket work whatever they add up to.
TEST_F(LoopbackServerTest, ThePageAndItsSocketWorkUnderAnyCookiesAndLargeHeaders) {
  std::string cookies;
  for (int i = 0; i < 160; ++i) cookies += (i ? "; c" : "c") + std::to_string(i) + "=" + std::string(4000, 'v');
  const std::string extra = "Cookie: " + cookies + "\r\nX-Extension-Data: " + std::string(16 * 1024, 'x') + "\r\n";

  RawClient page_request(id().port);
  page_request.write("GET / HTTP/1.1\r\nHost: " + id().host() + "\r\n" + extra + "\r\n");
  const auto page = page_request.read_until_closed(std::chrono::milliseconds(500));
  EXPECT_EQ(page.bytes.rfind("HTTP/1.1 200", 0), 0u) << page.bytes.substr(0, 200);

  RawClient socket(id().port);
  socket.write("GET /ws?token=" + id().token + " HTTP/1.1\r\nHost: " + id().host() + "\r\nOrigin: " + id().origin() +
               "\r\n" + extra +
               "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
               "Sec-WebSocket-Version: 13\r\n\r\n");
  socket.write(masked_text_frame(R"({"type":"invoke","id":5,"command":"nope"})"));
  const auto received = socket.read_until_closed(std::chrono::milliseconds(2000));
  EXPECT_EQ(received.bytes.rfind("HTTP/1.1 101", 0), 0u) << received.bytes.substr(0, 200);
  EXPECT_NE(received.bytes.find(R"({"type":"reject","id":5,"error":"command nope not found"})"), std::string::npos);
}

TEST_F(LoopbackServerTest, APageThatStopsReadingIsClosedOnceItsQueueIsFull) {
  LoopbackLimits limits;
  limits.queued_bytes = std::size_t{1} << 20;
  start(limits);
  Page stalled;
  ASSERT_FALSE(open_page(stalled));
  ASSERT_TRUE(eventually([&] { return server_->stats().pages == 1; }));
  const std::string payload = "\"" + std::string(256 * 1024, 'x') + "\"";
  // Far more than the socket buffers between the two ends can take.
  for (int i = 0; i < 200 && server_->stats().pages == 1; ++i) backend_.emitter->emit("read-batch", payload);
  EXPECT_TRUE(eventually([&] {
    const auto stats = server_->stats();
    return stats.pages == 0 && stats.queued_bytes == 0;
  }));
}

TEST_F(LoopbackServerTest, AnAnswerGivenOnTheSpotOvertakesAPagesBacklogButNotItsOwnEvents) {
  Page page;
  ASSERT_FALSE(open_page(page));
  ASSERT_TRUE(eventually([&] { return server_->stats().pages == 1; }));
  // A backlog far larger than the socket buffers between the two ends, while the page reads nothing.
  constexpr int kBacklog = 64;
  const std::string payload = "\"" + std::string(1 << 20, 'x') + "\"";
  for (int i = 0; i < kBacklog; ++i) backend_.emitter->emit("read-batch", payload);
  ASSERT_TRUE(eventually([&] { return server_->stats().queued_bytes > std::size_t{16} << 20; }));
  page.send({{"type", "invoke"}, {"id", 1}, {"command", "now"}});
  page.send({{"type", "invoke"}, {"id", 2}, {"command", "stream"}});
  // The quick answer arrives while most of the backlog still waits; the streamed command's
  // result still follows its own events, which follow the backlog.
  std::vector<json> seen;
  do seen.push_back(page.receive());
  while (seen.back()["type"] == "event" || seen.back()["id"] != 2);
  std::size_t quick = 0;
  while (seen[quick]["type"] == "event") ++quick;
  EXPECT_EQ(seen[quick], json({{"type", "resolve"}, {"id", 1}, {"value", {{"now", true}}}}));
  EXPECT_LT(quick, std::size_t{kBacklog / 2});
  ASSERT_EQ(seen.size(), kBacklog + 1 + 51 + 1);
  for (std::size_t i = quick + 1; i < seen.size() - 1; ++i) EXPECT_EQ(seen[i]["type"], "event") << i;
  EXPECT_EQ(seen[seen.size() - 2]["event"], "read-done");
  EXPECT_EQ(seen.back()["value"]["count"], 50);
}

// What the kernel holds of a page's backlog is beyond the reach of an answer given on the spot.
// A page that took in a long stream at full speed (which lets a socket's buffers grow) and then
// falls behind: its answer arrives behind the message being written and the little the send
// buffer holds, not behind megabytes.
TEST_F(LoopbackServerTest, AQuickAnswerWaitsOnlyForWhatLittleTheKernelHolds) {
  Page page;
  // The page's own receive buffer is kept small, so whatever else is ahead of the answer sits in
  // the server's send buffer.
  page.ws.next_layer().open(tcp::v4());
  page.ws.next_layer().set_option(net::socket_base::receive_buffer_size(128 * 1024));
  ASSERT_FALSE(open_page(page));
  ASSERT_TRUE(eventually([&] { return server_->stats().pages == 1; }));
  constexpr std::size_t kEvent = 64 * 1024;
  const std::string payload = "\"" + std::string(kEvent, 'x') + "\"";
  for (int round = 0; round < 8; ++round) {
    for (int i = 0; i < 64; ++i) backend_.emitter->emit("read-batch", payload);
    for (int i = 0; i < 64; ++i) page.receive();
  }
  constexpr int kBacklog = 256;  // 16 MiB
  for (int i = 0; i < kBacklog; ++i) backend_.emitter->emit("read-batch", payload);
  ASSERT_TRUE(eventually([&] { return server_->stats().queued_bytes > std::size_t{8} << 20; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the kernel has taken what it will
  page.send({{"type", "invoke"}, {"id", 1}, {"command", "now"}});
  const auto seen = page.until_answer(1);
  // The message in flight, the send buffer (twice what is asked for) and the page's receive
  // buffer: well under a megabyte in all.
  EXPECT_LE((seen.size() - 1) * kEvent, std::size_t{1} << 20) << seen.size() - 1 << " events came first";
}

TEST_F(LoopbackServerTest, AClosedPageLeavesThePageListAtOnce) {
  {
    Page leaving;
    ASSERT_FALSE(open_page(leaving));
    ASSERT_TRUE(eventually([&] { return server_->stats().pages == 1; }));
    leaving.ws.close(websocket::close_code::going_away);
  }
  // No event comes along to tidy the list up.
  EXPECT_TRUE(eventually([&] { return server_->stats().pages == 0; }));
}

TEST_F(LoopbackServerTest, ALargeMessageDoesNotKeepItsBufferAfterwards) {
  Page page;
  ASSERT_FALSE(open_page(page));
  page.ws.write(net::buffer(R"({"type":"invoke","id":1,"command":")" + std::string(900 * 1024, 'n') + R"("})"));
  EXPECT_EQ(page.receive()["id"], 1);
  page.send({{"type", "invoke"}, {"id", 2}, {"command", "nope"}});
  EXPECT_EQ(page.receive()["id"], 2);
  EXPECT_LE(server_->stats().read_buffer_bytes, 64u * 1024);
}

}  // namespace
}  // namespace quorvane::server
