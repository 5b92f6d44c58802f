// Load on `quorvane serve` over loopback: pages reading at once, a steady stream of reader_status
// invokes, pages that never read, slow headers, oversized and malformed frames, pages closed in the
// middle of a read. Prints the latency other pages see, the server's peak memory and whether any
// answer reached a page that did not ask for it. Loopback only; every loop ends by itself.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace net = boost::asio;
namespace beast = boost::beast;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

struct Options {
  std::string build = ".";
  int players = 10000;
  int readers = 50;
  int rate = 1000;  // reader_status invokes per second, over all status pages
  int seconds = 30;
  int wave_seconds = 5;  // every page starts a read at the same moment, once per wave
  int stalled = 10;
  int slow = 50;
  int rss_limit_mb = 1000;
};

struct Server {
  pid_t pid = -1;
  unsigned short port = 0;
  std::string token;
  std::string host() const { return "127.0.0.1:" + std::to_string(port); }
};

Server start_server(const std::string& program, const std::string& image) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) std::exit(2);
  Server server;
  server.pid = ::fork();
  if (server.pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::execl(program.c_str(), program.c_str(), "serve", "--no-open", "--port", "0", "--image", image.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  std::string line;
  char c = 0;
  while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
  ::close(out[0]);
  std::smatch match;
  if (!std::regex_match(line, match, std::regex{R"(http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{32}))"})) {
    std::fprintf(stderr, "loopback_load: quorvane serve printed no address\n");
    std::exit(2);
  }
  server.port = static_cast<unsigned short>(std::stoi(match[1]));
  server.token = match[2];
  return server;
}

long rss_kib(pid_t pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
  }
  return -1;
}

std::string upgrade_request(const Server& server) {
  return "GET /ws?token=" + server.token + " HTTP/1.1\r\nHost: " + server.host() + "\r\nOrigin: http://" + server.host() +
         "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
         "Sec-WebSocket-Version: 13\r\n\r\n";
}

// What the tool needs of a message: its first bytes (type and id) and its last (a result's count).
// The bytes in between are read off the socket like any page would, but not kept or validated:
// with 55 pages taking in every event of every read, copying and checking each message cost this
// tool more than three times the server's CPU on a 2-core machine, and the status pages then
// measured how fast the tool drains its sockets rather than how fast the server answers.
struct Message {
  static constexpr std::size_t kKept = 64;
  std::string head, tail;
  bool text = false;
};

// A page's side of the WebSocket, spoken directly: server frames arrive unmasked, so each one is a
// header and a payload to skim.
struct Page {
  net::io_context io;
  tcp::socket socket{io};
  std::vector<char> buffer = std::vector<char>(256 * 1024);
  std::size_t begin = 0, end = 0;

  bool open(const Server& server) {
    beast::error_code error;
    socket.connect({net::ip::address_v4::loopback(), server.port}, error);
    if (error) return false;
    net::write(socket, net::buffer(upgrade_request(server)), error);
    if (error) return false;
    // The response ends at its blank line; frames may follow in the same read.
    while (true) {
      const std::string_view seen{buffer.data(), end};
      if (const auto blank = seen.find("\r\n\r\n"); blank != std::string_view::npos) {
        begin = blank + 4;
        return seen.rfind("HTTP/1.1 101", 0) == 0;
      }
      if (end == buffer.size() || !fill()) return false;
    }
  }
  bool invoke(const std::string& id, const std::string& command) {
    const std::string payload = R"({"type":"invoke","id":")" + id + R"(","command":")" + command + R"("})";
    // A client frame is masked; a zero key leaves the payload as it is.
    std::string frame{"\x81"};
    if (payload.size() < 126) {
      frame += static_cast<char>(0x80 | payload.size());
    } else {
      frame += static_cast<char>(0x80 | 126);
      frame += static_cast<char>(payload.size() >> 8);
      frame += static_cast<char>(payload.size() & 0xFF);
    }
    frame.append(4, '\0');
    beast::error_code error;
    net::write(socket, net::buffer(frame + payload), error);
    return !error;
  }
  // The next data message; false once the connection has ended or the server closed it.
  bool read(Message& message) {
    message = {};
    bool first = true;
    while (true) {
      unsigned char header[14];
      if (!take(header, 2)) return false;
      const int opcode = header[0] & 0x0F;
      const bool fin = (header[0] & 0x80) != 0;
      std::uint64_t length = header[1] & 0x7F;
      if (length >= 126) {
        const std::size_t extra = length == 126 ? 2 : 8;
        if (!take(header + 2, extra)) return false;
        length = 0;
        for (std::size_t i = 0; i < extra; ++i) length = length << 8 | header[2 + i];
      }
      if ((header[1] & 0x80) != 0 || opcode == 0x8) return false;  // a masked frame is a broken server
      if (opcode >= 0x8) {
        if (!skip(length, nullptr)) return false;  // ping or pong: nothing to answer in a run this short
        continue;
      }
      if (first) message.text = opcode == 0x1;
      first = false;
      if (!skip(length, &message)) return false;
      if (fin) return true;
    }
  }
  void close() {
    beast::error_code error;
    socket.close(error);
  }

 private:
  bool fill() {
    if (begin == end) begin = end = 0;
    if (end == buffer.size()) {
      std::copy(buffer.begin() + static_cast<std::ptrdiff_t>(begin), buffer.begin() + static_cast<std::ptrdiff_t>(end), buffer.begin());
      end -= begin;
      begin = 0;
    }
    beast::error_code error;
    end += socket.read_some(net::buffer(buffer.data() + end, buffer.size() - end), error);
    return !error;
  }
  bool take(unsigned char* out, std::size_t count) {
    while (end - begin < count) {
      if (!fill()) return false;
    }
    std::memcpy(out, buffer.data() + begin, count);
    begin += count;
    return true;
  }
  bool skip(std::uint64_t length, Message* message) {
    while (length > 0) {
      if (begin == end && !fill()) return false;
      const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(length, end - begin));
      const std::string_view bytes{buffer.data() + begin, step};
      if (message) {
        if (message->head.size() < Message::kKept) message->head += bytes.substr(0, Message::kKept - message->head.size());
        message->tail += bytes.substr(bytes.size() - std::min(bytes.size(), Message::kKept));
        if (message->tail.size() > Message::kKept) message->tail.erase(0, message->tail.size() - Message::kKept);
      }
      begin += step;
      length -= step;
    }
    return true;
  }
};

// The id of a resolve or reject, read from the message's first bytes.
std::string answer_id(const std::string& head) {
  const std::size_t at = head.find(R"("id":")");
  if (at == std::string::npos || at > 40) return {};
  const std::size_t start = at + 6;
  return head.substr(start, head.find('"', start) - start);
}

long result_count(const Message& message) {
  const std::size_t at = message.tail.rfind(R"("count":)");
  return at == std::string::npos ? -1 : std::strtol(message.tail.c_str() + at + 8, nullptr, 10);
}

struct Totals {
  std::mutex mutex;
  std::vector<double> status_ms;
  std::atomic<long> reads{0}, wrong_page{0}, wrong_count{0}, failed_reads{0}, dropped{0}, bad_frames{0},
      bad_frames_closed{0}, slow_closed{0}, slow_open{0}, stalled_open{0};
  std::atomic<long> expected_count{-1};
};

// Reads until the answer to `id` arrives; every other answer on this page is a misdelivery.
std::optional<Message> await_answer(Page& page, const std::string& id, Totals& totals) {
  Message message;
  while (page.read(message)) {
    if (!message.text || message.head.rfind(R"({"type":"event")", 0) == 0) continue;
    if (answer_id(message.head) == id) return message;
    ++totals.wrong_page;
  }
  return std::nullopt;
}

void reader(const Server& server, int n, Clock::time_point start, Clock::time_point end, std::chrono::seconds wave,
            Totals& totals) {
  Page page;
  if (!page.open(server)) return void(++totals.failed_reads);
  for (int round = 0; start + round * wave < end; ++round) {
    std::this_thread::sleep_until(start + round * wave);
    const std::string id = "r" + std::to_string(n) + "-" + std::to_string(round);
    if (!page.invoke(id, "read_players")) return void(++totals.failed_reads);
    const auto answer = await_answer(page, id, totals);
    if (!answer) return void(++totals.failed_reads);
    if (result_count(*answer) != totals.expected_count) ++totals.wrong_count;
    ++totals.reads;
  }
}

void status_page(const Server& server, int n, int per_second, Clock::time_point end, Totals& totals) {
  Page page;
  if (!page.open(server)) return;
  const auto step = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / per_second));
  auto next = Clock::now();
  std::vector<double> seen;
  for (int i = 0; Clock::now() < end; ++i) {
    std::this_thread::sleep_until(next);
    const std::string id = "s" + std::to_string(n) + "-" + std::to_string(i);
    const auto sent = Clock::now();
    if (!page.invoke(id, "reader_status") || !await_answer(page, id, totals)) break;
    seen.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
    next = std::max(next + step, Clock::now() - step);
  }
  const std::lock_guard lock(totals.mutex);
  totals.status_ms.insert(totals.status_ms.end(), seen.begin(), seen.end());
}

// Pages that ask for a read and go away after the first few messages.
void dropouts(const Server& server, Clock::time_point end, Totals& totals) {
  for (int i = 0; Clock::now() < end; ++i) {
    Page page;
    if (!page.open(server)) continue;
    page.invoke("d" + std::to_string(i), "read_players");
    // One message always comes (at least the answer), so this never waits for ever.
    Message message;
    page.read(message);
    page.close();
    ++totals.dropped;
    std::this_thread::sleep_for(100ms);
  }
}

// Waits until the server closes the socket (true) or `wait` passes.
bool closed_within(tcp::socket& socket, std::chrono::milliseconds wait) {
  const auto end = Clock::now() + wait;
  char buffer[4096];
  while (Clock::now() < end) {
    pollfd watched{socket.native_handle(), POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (::poll(&watched, 1, static_cast<int>(std::max<long>(left, 1))) <= 0) continue;
    beast::error_code error;
    socket.read_some(net::buffer(buffer), error);
    if (error) return true;
  }
  return false;
}

// Oversized and malformed frames, each on a fresh page; the server must close them and carry on.
void bad_frames(const Server& server, Clock::time_point end, Totals& totals) {
  const std::string frames[] = {
      std::string{"\x81\xFF\x00\x00\x00\x00\x7F\xFF\xFF\xFF\x01\x02\x03\x04", 14} + std::string(64, 'x'),  // 2 GiB length
      std::string{"\x81\x05hello", 7},                                                                     // unmasked
      std::string{"\xF1\x85\x01\x02\x03\x04xxxxx", 11},                                                   // reserved bits
      std::string{"\x83\x85\x01\x02\x03\x04xxxxx", 11},                                                   // unknown opcode
      std::string{"\x89\xFE\x01\x00\x01\x02\x03\x04", 8} + std::string(256, 'p'),                         // long ping
  };
  for (int i = 0; Clock::now() < end; ++i) {
    net::io_context io;
    tcp::socket socket(io);
    beast::error_code error;
    socket.connect({net::ip::address_v4::loopback(), server.port}, error);
    if (error) continue;
    const std::string& frame = frames[i % std::size(frames)];
    net::write(socket, net::buffer(upgrade_request(server) + frame), error);
    ++totals.bad_frames;
    if (closed_within(socket, 5s)) ++totals.bad_frames_closed;
    std::this_thread::sleep_for(50ms);
  }
}

// Sockets that send their request a byte at a time, too slowly to finish.
void slow_headers(const Server& server, int count, Clock::time_point end, Totals& totals) {
  net::io_context io;
  std::vector<std::unique_ptr<tcp::socket>> sockets;
  for (int i = 0; i < count; ++i) {
    auto socket = std::make_unique<tcp::socket>(io);
    beast::error_code error;
    socket->connect({net::ip::address_v4::loopback(), server.port}, error);
    if (!error) sockets.push_back(std::move(socket));
  }
  totals.slow_open = static_cast<long>(sockets.size());
  const std::string request = "GET / HTTP/1.1\r\nHost: " + server.host() + "\r\nX-Slow: " + std::string(4000, 's');
  std::vector<bool> closed(sockets.size(), false);
  for (std::size_t at = 0; at < request.size() && Clock::now() < end; ++at) {
    for (std::size_t i = 0; i < sockets.size(); ++i) {
      if (closed[i]) continue;
      beast::error_code error;
      net::write(*sockets[i], net::buffer(&request[at], 1), error);
      if (error) closed[i] = true;
    }
    if (std::all_of(closed.begin(), closed.end(), [](bool c) { return c; })) break;
    std::this_thread::sleep_for(250ms);
  }
  for (std::size_t i = 0; i < sockets.size(); ++i) {
    if (closed[i] || closed_within(*sockets[i], 1ms)) ++totals.slow_closed;
  }
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const std::string value = argv[i + 1];
    const auto number = [&] { return std::max(0, std::atoi(value.c_str())); };
    if (name == "--build") options.build = value;
    else if (name == "--players") options.players = number();
    else if (name == "--readers") options.readers = number();
    else if (name == "--rate") options.rate = std::max(1, number());
    else if (name == "--seconds") options.seconds = std::clamp(number(), 1, 120);
    else if (name == "--wave-seconds") options.wave_seconds = std::max(1, number());
    else if (name == "--stalled") options.stalled = number();
    else if (name == "--slow") options.slow = number();
    else if (name == "--rss-limit-mb") options.rss_limit_mb = number();
    else {
      std::fprintf(stderr, "loopback_load: unknown option %s\n", name.c_str());
      std::exit(2);
    }
  }
  // Bounded whatever is asked: the machine is shared.
  options.readers = std::min(options.readers, 60);
  options.stalled = std::min(options.stalled, 20);
  options.slow = std::min(options.slow, 100);
  options.rate = std::min(options.rate, 2000);
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  const Options options = parse(argc, argv);
  const auto scratch = std::filesystem::temp_directory_path() / ("quorvane-load-" + std::to_string(::getpid()));
  std::filesystem::create_directories(scratch);
  const std::string image = (scratch / "players.qvmem").string();
  const std::string mkimage = options.build + "/quorvane-mkimage --players " + std::to_string(options.players) +
                              " --seed 17 -o " + image + " >/dev/null";
  if (std::system(mkimage.c_str()) != 0) {
    std::fprintf(stderr, "loopback_load: quorvane-mkimage failed\n");
    return 2;
  }
  const Server server = start_server(options.build + "/quorvane", image);
  Totals totals;
  {
    // The expected count, from one read on its own.
    Page first;
    if (!first.open(server) || !first.invoke("count", "read_players")) return 2;
    const auto answer = await_answer(first, "count", totals);
    if (!answer) return 2;
    totals.expected_count = result_count(*answer);
  }
  const long idle_rss = rss_kib(server.pid, "VmRSS:");

  std::vector<std::unique_ptr<Page>> stalled;
  for (int i = 0; i < options.stalled; ++i) {
    auto page = std::make_unique<Page>();
    if (page->open(server)) stalled.push_back(std::move(page));
  }
  totals.stalled_open = static_cast<long>(stalled.size());

  const auto start = Clock::now();
  const auto end = start + std::chrono::seconds(options.seconds);
  std::atomic<bool> sampling = true;
  long peak_rss = 0;
  std::thread sampler([&] {
    while (sampling) {
      peak_rss = std::max(peak_rss, rss_kib(server.pid, "VmRSS:"));
      std::this_thread::sleep_for(20ms);
    }
  });
  // Whatever happens, the tool ends: a run that outlives its time by a minute is stuck.
  std::thread([pid = server.pid, limit = std::chrono::seconds(options.seconds) + 60s] {
    std::this_thread::sleep_for(limit);
    std::fprintf(stderr, "loopback_load: stuck; stopping\n");
    ::kill(pid, SIGKILL);
    std::_Exit(3);
  }).detach();
  std::vector<std::thread> threads;
  for (int i = 0; i < options.readers; ++i) {
    threads.emplace_back(reader, std::cref(server), i, start, end, std::chrono::seconds(options.wave_seconds),
                         std::ref(totals));
  }
  constexpr int kStatusPages = 4;
  for (int i = 0; i < kStatusPages; ++i) {
    threads.emplace_back(status_page, std::cref(server), i, std::max(1, options.rate / kStatusPages), end, std::ref(totals));
  }
  threads.emplace_back(dropouts, std::cref(server), end, std::ref(totals));
  threads.emplace_back(bad_frames, std::cref(server), end, std::ref(totals));
  threads.emplace_back(slow_headers, std::cref(server), options.slow, end + 10s, std::ref(totals));
  for (auto& thread : threads) thread.join();
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  sampling = false;
  sampler.join();

  // Still answering once it is all over?
  Page last;
  const bool alive = last.open(server) && last.invoke("last", "reader_status") && await_answer(last, "last", totals);
  const long hwm = rss_kib(server.pid, "VmHWM:");
  ::kill(server.pid, SIGTERM);
  ::waitpid(server.pid, nullptr, 0);
  std::filesystem::remove_all(scratch);

  const auto& ms = totals.status_ms;
  const double p50 = percentile(ms, 0.50), p99 = percentile(ms, 0.99), worst = percentile(ms, 1.0);
  const long peak_mb = std::max(peak_rss, hwm) / 1024;
  std::printf("loopback load: %d players, %d pages reading at once every %d s, %d stalled pages, %ld slow-header "
              "sockets, %.1f s\n",
              options.players, options.readers, options.wave_seconds, static_cast<int>(totals.stalled_open), static_cast<long>(totals.slow_open),
              elapsed);
  std::printf("  reads answered           %ld (each with all %ld players)\n", static_cast<long>(totals.reads),
              static_cast<long>(totals.expected_count));
  std::printf("  reader_status answered   %zu (%.0f/s; asked %d/s)\n", ms.size(), static_cast<double>(ms.size()) / elapsed,
              options.rate);
  std::printf("  status latency           p50 %.1f ms, p99 %.1f ms, worst %.1f ms (goal < 100 ms: %s)\n", p50, p99, worst,
              p99 < 100 ? "met at p99" : "missed");
  std::printf("  server RSS               idle %ld MB, peak %ld MB (bound %d MB)\n", idle_rss / 1024, peak_mb,
              options.rss_limit_mb);
  std::printf("  pages closed mid-read    %ld\n", static_cast<long>(totals.dropped));
  std::printf("  bad frames closed        %ld of %ld\n", static_cast<long>(totals.bad_frames_closed),
              static_cast<long>(totals.bad_frames));
  std::printf("  slow sockets closed      %ld of %ld\n", static_cast<long>(totals.slow_closed), static_cast<long>(totals.slow_open));
  std::printf("  answers to another page  %ld; wrong player counts %ld; failed reads %ld\n",
              static_cast<long>(totals.wrong_page), static_cast<long>(totals.wrong_count),
              static_cast<long>(totals.failed_reads));

  const bool ok = alive && totals.wrong_page == 0 && totals.wrong_count == 0 && totals.failed_reads == 0 &&
                  totals.reads >= options.readers && peak_mb <= options.rss_limit_mb &&
                  totals.bad_frames_closed == totals.bad_frames && totals.slow_closed == totals.slow_open;
  std::printf("%s\n", ok ? "PASS" : "FAIL");
  return ok ? 0 : 1;
}
