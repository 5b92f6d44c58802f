/*
 * A loopback listener is opened by the constructor and served by one accept thread, which starts a
 * worker thread for each connection. A worker reads one request head, logs it in seen_, copies the
 * matching reply out of routes_ and sends it with whatever misbehaviour the reply asks for. mutex_
 * covers the state these threads share with the test, and stop_cv_ lets the destructor cut a
 * stalled reply short. Shutdown joins the acceptor first and the workers after it.
 */
#include "support/http_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace quorvane::testing {

namespace {

// send may take only part of the data, so this loops until nothing is left. MSG_NOSIGNAL turns a
// client that hung up early into a false return; otherwise SIGPIPE could end the whole test
// process.
bool send_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

HttpServer::HttpServer() {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // The port in addr is still zero, so the kernel picks a free one and getsockname reads it back.
  // Test runs in parallel therefore don't compete for a fixed port.
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listen_fd_, 16) != 0 || ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    throw std::runtime_error("test HTTP server: cannot listen on 127.0.0.1");
  }
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::thread([this] { accept_loop(); });
}

HttpServer::~HttpServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stop_cv_.notify_all();
  ::shutdown(listen_fd_, SHUT_RDWR);
  // Only the acceptor appends to workers_, so once it is joined the vector can be walked without
  // the lock.
  acceptor_.join();
  ::close(listen_fd_);
  for (auto& w : workers_) w.join();
}

void HttpServer::route(const std::string& path, HttpReply reply) {
  std::lock_guard lock(mutex_);
  routes_[path] = std::move(reply);
}

std::string HttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<SeenRequest> HttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return seen_;
}

void HttpServer::accept_loop() {
  for (;;) {
    // The 100 ms timeout bounds how long the loop can go without looking at stopping_ when no
    // client connects.
    pollfd p{listen_fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, 100);
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
    }
    if (ready <= 0) continue;
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(mutex_);
    workers_.emplace_back([this, fd] {
      serve(fd);
      ::close(fd);
    });
  }
}

void HttpServer::serve(int fd) {
  std::string request;
  char buf[4096];
  // Reading stops at the blank line that ends the head; a request body is not waited for. A client
  // that closes or stays silent for 5 seconds before that gets no answer and is not logged.
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) return;
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return;
    request.append(buf, static_cast<std::size_t>(n));
  }
  const auto first_end = request.find("\r\n");
  const auto line = request.substr(0, first_end);
  const auto sp1 = line.find(' ');
  const auto sp2 = line.find(' ', sp1 + 1);
  // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the 2 characters from 4:
  // "/a".
  SeenRequest seen{line.substr(sp1 + 1, sp2 - sp1 - 1), {}};
  // The text starts at the line break ending the request line, so the pattern with its leading
  // break also finds a first header. Lowercasing keeps the length, so positions found here hold in
  // request once first_end is added; the 9 below is the length of the pattern.
  const auto headers = lower(request.substr(first_end));
  if (const auto at = headers.find("\r\naccept:"); at != std::string::npos) {
    const auto start = request.find_first_not_of(' ', first_end + at + 9);
    seen.accept = request.substr(start, request.find("\r\n", start) - start);
  }
  HttpReply reply{404, "not found", "text/plain"};
  {
    // The request is logged before anything is sent, so a client that has its answer can already
    // find it in requests(). The reply is copied, which lets the sending below run without the
    // lock.
    std::lock_guard lock(mutex_);
    seen_.push_back(seen);
    if (const auto it = routes_.find(seen.target); it != routes_.end()) reply = it->second;
  }
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " Test\r\nContent-Type: " + reply.content_type +
                     "\r\nConnection: close\r\n";
  // The stated length is that of the full body even when cut_after shortens it: a body of 100 with
  // cut_after 40 announces 100 and sends 40.
  if (reply.send_length && reply.status != 204) head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
  head += "\r\n";
  if (!send_all(fd, head.data(), head.size())) return;
  if (reply.stall.count() > 0) {
    // The wait releases the mutex, so other connections go on being served. It returns true only
    // when the server is stopping, and then the body is dropped.
    std::unique_lock lock(mutex_);
    if (stop_cv_.wait_for(lock, reply.stall, [this] { return stopping_; })) return;
  }
  if (reply.status == 204) return;
  const std::size_t size = std::min(reply.body.size(), reply.cut_after.value_or(reply.body.size()));
  // Several writes, so that a client sees the body arrive in more than one piece.
  for (std::size_t at = 0; at < size; at += 16384) {
    if (!send_all(fd, reply.body.data() + at, std::min<std::size_t>(16384, size - at))) return;
  }
  ::shutdown(fd, SHUT_WR);
}

}  // namespace quorvane::testing
