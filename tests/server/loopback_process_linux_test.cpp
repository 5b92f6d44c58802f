// `quorvane serve` as a process: a restart never lets go of the port, and running out of file
// descriptors neither spins nor floods the log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.hpp"

namespace quorvane::server {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using namespace std::chrono_literals;

// `quorvane serve --no-open --port 0` with its standard error in a file and, when given, a lower
// limit on open files.
class Served {
 public:
  // Standard output goes to a file as well: a restarted server prints its address again, and a
  // closed pipe would end it.
  Served(const std::filesystem::path& stderr_file, std::optional<rlim_t> open_files = std::nullopt) {
    const auto stdout_file = stderr_file.parent_path() / "stdout.txt";
    const std::string program = std::string{QUORVANE_BINARY_DIR} + "/quorvane";
    pid_ = ::fork();
    if (pid_ == 0) {
      if (open_files) {
        const rlimit limit{*open_files, *open_files};
        ::setrlimit(RLIMIT_NOFILE, &limit);
      }
      const int out = ::open(stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(out, STDOUT_FILENO);
      const int err = ::open(stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(err, STDERR_FILENO);
      ::setenv("QUORVANE_LOG", "debug", 1);
      ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      ::execl(program.c_str(), program.c_str(), "serve", "--no-open", "--port", "0", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    std::string line;
    for (int wait = 0; wait < 3000 && line.find('\n') == std::string::npos; ++wait) {
      std::this_thread::sleep_for(10ms);
      std::ifstream in(stdout_file);
      line.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    line = line.substr(0, line.find('\n'));
    std::smatch match;
    if (!std::regex_match(line, match, std::regex{R"(http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{32}))"})) {
      throw std::runtime_error("quorvane serve printed no address: " + line);
    }
    port_ = static_cast<unsigned short>(std::stoi(match[1]));
    token_ = match[2];
  }
  ~Served() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  pid_t pid() const { return pid_; }
  unsigned short port() const { return port_; }
  const std::string& token() const { return token_; }
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

  // CPU seconds the process has used so far (user and system).
  double cpu_seconds() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    const std::string stat{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i) fields >> skip;  // state … cmajflt
    long utime = 0, stime = 0;
    fields >> utime >> stime;
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
  }

 private:
  pid_t pid_ = -1;
  unsigned short port_ = 0;
  std::string token_;
};

// Asks a command over a fresh page socket; the answer, or nothing when no page could be opened.
std::optional<nlohmann::json> ask(const Served& served, const std::string& command) {
  net::io_context io;
  websocket::stream<tcp::socket> ws(io);
  beast::error_code error;
  ws.next_layer().connect({net::ip::address_v4::loopback(), served.port()}, error);
  if (error) return std::nullopt;
  ws.set_option(websocket::stream_base::decorator([&](websocket::request_type& request) {
    request.set(http::field::origin, "http://" + served.host());
  }));
  ws.handshake(served.host(), "/ws?token=" + served.token(), error);
  if (error) return std::nullopt;
  ws.write(net::buffer(nlohmann::json{{"type", "invoke"}, {"id", 1}, {"command", command}}.dump()), error);
  beast::flat_buffer buffer;
  while (!error) {
    ws.read(buffer, error);
    if (error) break;
    auto message = nlohmann::json::parse(beast::buffers_to_string(buffer.data()));
    buffer.consume(buffer.size());
    if (message["type"] != "event") return message;
  }
  return std::nullopt;
}

// True when this process could bind and listen on the port, as a squatter would.
bool could_take(unsigned short port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool taken = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, 1) == 0;
  ::close(fd);
  return taken;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(LoopbackProcess, RestartKeepsThePortTakenThroughout) {
  testing::TempDir dir;
  Served served(dir.path() / "stderr.txt");
  ASSERT_EQ(ask(served, "nope").value()["error"], "command nope not found");

  std::atomic<bool> watching = true;
  std::atomic<int> attempts = 0, taken = 0;
  std::thread squatter([&] {
    while (watching) {
      ++attempts;
      if (could_take(served.port())) ++taken;
    }
  });
  // The answer to "restart" may or may not leave before the loop ends.
  ask(served, "restart");
  // The same process, started afresh, answers on the same port with the same token.
  std::optional<nlohmann::json> answer;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!answer && std::chrono::steady_clock::now() < deadline) {
    answer = ask(served, "nope");
    if (!answer) std::this_thread::sleep_for(5ms);
  }
  watching = false;
  squatter.join();
  ASSERT_TRUE(answer.has_value()) << read_file(dir.path() / "stderr.txt");
  EXPECT_EQ((*answer)["error"], "command nope not found");
  EXPECT_GT(attempts, 10);
  EXPECT_EQ(taken, 0) << "another program could bind the port " << taken << " times of " << attempts;
  EXPECT_EQ(::waitpid(served.pid(), nullptr, WNOHANG), 0) << "the server ended instead of restarting";
}

TEST(LoopbackProcess, RunningOutOfDescriptorsNeitherSpinsNorFloodsTheLog) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers probe memory through a pipe of their own; with no descriptor left they report
  // sound objects as broken and stop the server. The plain build runs this test.
  GTEST_SKIP() << "needs free descriptors for the sanitizers' own checks";
#endif
  testing::TempDir dir;
  const auto log = dir.path() / "stderr.txt";
  Served served(log, 40);
  // Far more connections than descriptors: the rest wait in the backlog while accept fails.
  net::io_context io;
  std::vector<std::unique_ptr<tcp::socket>> held;
  for (int i = 0; i < 80; ++i) {
    auto socket = std::make_unique<tcp::socket>(io);
    beast::error_code error;
    socket->connect({net::ip::address_v4::loopback(), served.port()}, error);
    if (!error) held.push_back(std::move(socket));
  }
  std::this_thread::sleep_for(300ms);
  const double cpu_before = served.cpu_seconds();
  std::this_thread::sleep_for(2s);
  const double cpu_used = served.cpu_seconds() - cpu_before;
  held.clear();

  // Once descriptors are free again a proper request is answered.
  std::optional<nlohmann::json> answer;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!answer && std::chrono::steady_clock::now() < deadline) answer = ask(served, "nope");
  ASSERT_TRUE(answer.has_value()) << read_file(log);
  EXPECT_EQ((*answer)["error"], "command nope not found");

  const std::string lines = read_file(log);
  std::size_t accept_lines = 0;
  for (std::size_t at = lines.find("accept"); at != std::string::npos; at = lines.find("accept", at + 1)) ++accept_lines;
  EXPECT_GE(accept_lines, 1u) << "the descriptors never ran out; the test proves nothing";
  EXPECT_LE(accept_lines, 3u) << lines.substr(0, 2000);
  EXPECT_LT(cpu_used, 0.5) << "the server was busy for " << cpu_used << " s of 2 s while it could not accept";
}

}  // namespace
}  // namespace quorvane::server
