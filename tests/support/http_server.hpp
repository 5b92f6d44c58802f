#pragma once
// A real HTTP/1.1 server on 127.0.0.1 for tests, with answers that misbehave on request: no
// Content-Length, a body cut short of the stated length, a stall before the body.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quorvane::testing {

struct HttpReply {
  // A constructor rather than aggregate braces: tests name the leading fields and leave the rest.
  HttpReply(int status_ = 200, std::string body_ = {}, std::string content_type_ = "application/octet-stream",
            bool send_length_ = true, std::optional<std::size_t> cut_after_ = std::nullopt,
            std::chrono::milliseconds stall_ = std::chrono::milliseconds{0})
      : status(status_),
        body(std::move(body_)),
        content_type(std::move(content_type_)),
        send_length(send_length_),
        cut_after(cut_after_),
        stall(stall_) {}

  int status = 200;
  std::string body;
  std::string content_type = "application/octet-stream";
  bool send_length = true;
  // Send only this many bytes of the body (the stated length stays the full one), then close.
  std::optional<std::size_t> cut_after;
  // Wait this long after the headers before the body (the server ends the wait when it stops).
  std::chrono::milliseconds stall{0};
};

struct SeenRequest {
  std::string target;  // the path as requested
  std::string accept;  // the Accept header
};

class HttpServer {
 public:
  HttpServer();
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Unknown paths answer 404.
  void route(const std::string& path, HttpReply reply);
  std::uint16_t port() const { return port_; }
  std::string url(const std::string& path) const;
  std::vector<SeenRequest> requests() const;

 private:
  void accept_loop();
  void serve(int fd);

  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  bool stopping_ = false;
  mutable std::mutex mutex_;
  std::condition_variable stop_cv_;
  std::map<std::string, HttpReply> routes_;
  std::vector<SeenRequest> seen_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

}  // namespace quorvane::testing
