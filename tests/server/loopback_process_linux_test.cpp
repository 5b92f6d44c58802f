// `quorvane serve` as a process: a restart never lets go of the port, and running out of file
// descriptors neither spins nor floods the log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/close_range.h>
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
#include <boost/asio/write.hpp>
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

#include "support/stand_in_opener.hpp"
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
  // With an opener, the server opens the browser through it (in a runtime folder of the test's),
  // instead of only printing its address.
  Served(const std::filesystem::path& stderr_file, std::optional<rlim_t> open_files = std::nullopt,
         const testing::StandInOpener* opener = nullptr) {
    const auto stdout_file = stderr_file.parent_path() / "stdout.txt";
    const auto runtime = stderr_file.parent_path() / "runtime";
    std::filesystem::create_directory(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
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
      // The server starts with nothing of this test's but its standard streams.
      ::close_range(3, ~0U, 0);
      ::setenv("QUORVANE_LOG", "debug", 1);
      ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
      if (opener) {
        ::setenv("PATH", opener->path_variable().c_str(), 1);
        ::execl(program.c_str(), program.c_str(), "serve", "--port", "0", static_cast<char*>(nullptr));
      } else {
        ::execl(program.c_str(), program.c_str(), "serve", "--no-open", "--port", "0", static_cast<char*>(nullptr));
      }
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

// The flags of each descriptor of a process from 3 up, as /proc shows them (octal).
std::vector<std::pair<std::string, unsigned>> descriptor_flags(pid_t pid) {
  std::vector<std::pair<std::string, unsigned>> found;
  const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
  for (const auto& entry : std::filesystem::directory_iterator(fds)) {
    const std::string number = entry.path().filename();
    if (std::stoi(number) < 3) continue;
    std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" + number);
    for (std::string line; std::getline(info, line);) {
      if (line.rfind("flags:", 0) != 0) continue;
      std::error_code ignored;
      found.emplace_back(number + " " + std::filesystem::read_symlink(entry.path(), ignored).string(),
                         static_cast<unsigned>(std::stoul(line.substr(6), nullptr, 8)));
    }
  }
  return found;
}

TEST(LoopbackProcess, TheBrowserIsOpenedWithoutTheTokenInAnyArgumentAndInheritsNothing) {
  testing::TempDir dir;
  testing::StandInOpener opener;
  Served served(dir.path() / "stderr.txt", std::nullopt, &opener);
  // A page connected and a request in the middle: every descriptor the server holds by then.
  net::io_context io;
  tcp::socket half_sent(io);
  half_sent.connect({net::ip::address_v4::loopback(), served.port()});
  net::write(half_sent, net::buffer(std::string{"GET / HTTP/1.1\r\nHost: "}));
  ASSERT_TRUE(ask(served, "nope").has_value());
  for (int wait = 0; wait < 500 && opener.calls().empty(); ++wait) std::this_thread::sleep_for(10ms);
  const auto calls = opener.calls();
  ASSERT_EQ(calls.size(), 1u) << "the browser was not opened";

  // Only a file of the user's is named; the address with the token is inside it, for the browser.
  ASSERT_EQ(calls[0].arguments.size(), 1u);
  const std::string& named = calls[0].arguments[0];
  EXPECT_EQ(named.find(served.token()), std::string::npos) << named;
  EXPECT_EQ(std::filesystem::path{named}.parent_path(), dir.path() / "runtime");
  EXPECT_EQ(calls[0].first_file_mode, "600");
  EXPECT_NE(calls[0].first_file.find("http://" + served.host() + "/?token=" + served.token()), std::string::npos)
      << calls[0].first_file;
  // The opener, and the browser after it, hold no socket of the server's.
  for (const std::string& held : calls[0].descriptors) EXPECT_EQ(held.find("socket:"), std::string::npos) << held;
  // Nor could any other program the server starts: every descriptor it holds closes on exec.
  const auto flags = descriptor_flags(served.pid());
  EXPECT_GE(flags.size(), 3u);
  for (const auto& [descriptor, value] : flags) EXPECT_NE(value & O_CLOEXEC, 0u) << descriptor;

  // The file goes with the server.
  ::kill(served.pid(), SIGTERM);
  for (int wait = 0; wait < 500 && std::filesystem::exists(named); ++wait) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(std::filesystem::exists(named));
}

TEST(LoopbackProcess, APathsBidirectionalAndControlCharactersAreEscapedInTheLog) {
  testing::TempDir dir;
  const auto log = dir.path() / "stderr.txt";
  Served served(log);
  net::io_context io;
  tcp::socket socket(io);
  socket.connect({net::ip::address_v4::loopback(), served.port()});
  // U+202E, U+2028, U+009B and a raw 0x9B byte in the path (the server decodes its escapes).
  http::request<http::empty_body> request{http::verb::get, "/%E2%80%AEgnp.exe%E2%80%A8%C2%9B%9Bx", 11};
  request.set(http::field::host, served.host());
  http::write(socket, request);
  beast::flat_buffer buffer;
  http::response<http::string_body> response;
  http::read(socket, buffer, response);
  EXPECT_EQ(response.result(), http::status::ok);
  const std::string lines = read_file(log);
  EXPECT_NE(lines.find("/\\u202egnp.exe\\u2028\\u009b\\x9bx"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("\xE2\x80\xAE"), std::string::npos);
}

}  // namespace
}  // namespace quorvane::server
