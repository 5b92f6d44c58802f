#include "app/loopback_app.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/last_page.hpp"
#include "bridge/app_commands.hpp"
#include "platform/desktop.hpp"
#include "platform/process.hpp"
#include "platform/relaunch.hpp"
#include "server/loopback_server.hpp"
#include "update/install.hpp"

namespace quorvane::app {

namespace net = boost::asio;

namespace {

// A restarted server takes over its predecessor's address, token and, where the system can hand it
// over, its listening socket, so the open page reconnects and no other program can take the port in
// between.
constexpr const char* kResumeVariable = "QUORVANE_LOOPBACK_RESUME";

using NativeSocket = server::LoopbackServer::NativeSocket;

struct Resume {
  unsigned short port = 0;
  std::string token;
  std::optional<NativeSocket> socket;
};

std::optional<Resume> take_resume() {
  const auto socket = platform::take_passed_socket();
  const auto value = platform::take_environment(kResumeVariable);
  if (!value) return std::nullopt;
  const std::string& text = *value;
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos || text.size() - colon - 1 != 32) return std::nullopt;
  Resume resume;
  const auto [end, error] = std::from_chars(text.data(), text.data() + colon, resume.port);
  if (error != std::errc{} || end != text.data() + colon || resume.port == 0) return std::nullopt;
  resume.token = text.substr(colon + 1);
  if (socket) resume.socket = static_cast<NativeSocket>(*socket);
  return resume;
}

// Long enough for a reload, or for the browser to put a page back after it was restarted.
constexpr auto kLastPageGrace = std::chrono::seconds{10};
constexpr auto kPageCheckInterval = std::chrono::milliseconds{500};

// The browser is opened through a file of the user's that leads it to the address, which carries
// the token; the file goes when the server does.
class OpenedBrowser {
 public:
  OpenedBrowser() = default;
  OpenedBrowser(const std::string& url, bool app_window) {
    auto opened = platform::open_private_url(url, app_window);
    if (!opened) {
      std::fprintf(stderr, "quorvane: could not open a browser (%s); open the address above yourself\n",
                   opened.error().c_str());
      return;
    }
    leftover_ = std::move(*opened);
  }
  ~OpenedBrowser() {
    std::error_code ignored;
    if (!leftover_.empty()) std::filesystem::remove_all(leftover_, ignored);
  }
  OpenedBrowser(const OpenedBrowser&) = delete;
  OpenedBrowser& operator=(const OpenedBrowser&) = delete;

 private:
  std::filesystem::path leftover_;
};

enum class ServeEnd { not_started, stopped, restart };

using Started = std::expected<std::unique_ptr<server::LoopbackServer>, std::string>;

// Serves until the loop ends (a signal, or the page's "exit" or "restart"); tells how it ended.
// On a restart, address holds what the next run takes over.
ServeEnd serve(const LoopbackAppOptions& options, Resume& address) {
  bool open_browser = options.open_browser;
  auto resume = take_resume();
  if (resume) open_browser = false;

  net::io_context io{1};
  const bridge::AppCommands* commands = nullptr;
  // The dispatcher needs the server's emitter, so the server starts first and takes commands
  // through this forwarder; none can arrive before io.run().
  bridge::CommandHandler forward = [&commands](std::string_view command, std::string_view args_json,
                                               protocol::ResponderPtr responder) {
    return commands != nullptr && bridge::offer_command(commands->handlers(), command, args_json, responder);
  };
  const auto start = [&](unsigned short port, std::string token, std::optional<NativeSocket> socket) {
    server::LoopbackOptions server_options;
    server_options.port = port;
    server_options.token = std::move(token);
    server_options.listening_socket = socket;
    return server::LoopbackServer::start(io, assets::embedded_asset_table(), {forward}, std::move(server_options));
  };
  Started started = std::unexpected(std::string{});
  if (resume) {
    started = start(resume->port, resume->token, resume->socket);
    // Without a socket to take over, the address is bound again, as long as it is free.
    if (!started && resume->socket) started = start(resume->port, resume->token, std::nullopt);
  } else if (options.port) {
    started = start(*options.port, {}, std::nullopt);
  } else {
    started = start(server::kDefaultPort, {}, std::nullopt);
    if (!started) {
      started = start(0, {}, std::nullopt);
      if (started) {
        std::fprintf(stderr,
                     "quorvane: port %u is in use by another program, so Quorvane serves on port %u instead; "
                     "filter presets and snapshots saved while it served on port %u are not shown on this one\n",
                     unsigned{server::kDefaultPort}, unsigned{(*started)->identity().port}, unsigned{server::kDefaultPort});
      }
    }
  }
  if (!started) {
    std::fprintf(stderr, "quorvane serve: %s\n", started.error().c_str());
    return ServeEnd::not_started;
  }
  server::LoopbackServer& server = **started;
  address = {server.identity().port, server.identity().token, std::nullopt};

  std::optional<bridge::EndRequest> ended;
  net::signal_set signals(io, SIGINT, SIGTERM);
  const auto stop = [&] {
    server.stop();
    signals.cancel();
    io.stop();
  };
  bridge::AppCommands app(server.emitter(), options.image, [&](bridge::EndRequest request) {
    net::post(io, [&, request] {
      ended = request;
      if (request == bridge::EndRequest::restart) address.socket = server.release_listener();
      stop();
    });
  }, options.record_history);
  commands = &app;
  signals.async_wait([&](const boost::system::error_code& error, int) {
    if (!error) stop();
  });

  const std::string url = server.identity().url();
  std::printf("%s\n", url.c_str());
  std::fflush(stdout);
  std::fprintf(stderr, "quorvane: serving the front end on loopback only; open the address above in a browser "
                       "(Ctrl+C stops)\n");
  std::optional<OpenedBrowser> browser;
  if (open_browser) browser.emplace(url, options.app_window);

  net::steady_timer page_timer(io);
  LastPageWatch watch(kLastPageGrace);
  std::function<void()> check_pages = [&] {
    page_timer.expires_after(kPageCheckInterval);
    page_timer.async_wait([&](const boost::system::error_code& error) {
      if (error) return;
      server.count_pages([&](std::size_t pages) {
        if (watch.observe(pages, LastPageWatch::Clock::now())) {
          stop();
        } else {
          check_pages();
        }
      });
    });
  };
  if (options.app_window) check_pages();

  io.run();
  commands = nullptr;
  return ended == bridge::EndRequest::restart ? ServeEnd::restart : ServeEnd::stopped;
}

}  // namespace

int run_loopback_app(const LoopbackAppOptions& options) {
  Resume address;
  const ServeEnd ended = serve(options, address);
  if (ended == ServeEnd::not_started) return 1;
  // An installer that waits for this program to end replaces it and starts the new version.
  if (ended == ServeEnd::restart && !update::installer_takes_over()) {
    std::vector<std::string> environment{std::string{kResumeVariable} + "=" + std::to_string(address.port) + ":" +
                                         address.token};
    std::vector<std::uintptr_t> inherited;
    if (address.socket) platform::pass_socket(static_cast<std::uintptr_t>(*address.socket), environment, inherited);
    const std::string failure = platform::relaunch_self(environment, inherited);
    std::fprintf(stderr, "quorvane: %s\n", failure.c_str());
    return 1;
  }
  return 0;
}

}  // namespace quorvane::app
