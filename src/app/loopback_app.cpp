#include "app/loopback_app.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "app/last_page.hpp"
#include "bridge/app_commands.hpp"
#include "platform/desktop.hpp"
#include "platform/process.hpp"
#include "platform/relaunch.hpp"
#include "server/loopback_server.hpp"

namespace quorvane::app {

namespace net = boost::asio;

namespace {

// A restarted server takes over its predecessor's address and token, so the open page reconnects.
constexpr const char* kResumeVariable = "QUORVANE_LOOPBACK_RESUME";

struct Resume {
  unsigned short port = 0;
  std::string token;
};

std::optional<Resume> take_resume() {
  const auto value = platform::take_environment(kResumeVariable);
  if (!value) return std::nullopt;
  const std::string& text = *value;
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos || text.size() - colon - 1 != 32) return std::nullopt;
  Resume resume;
  const auto [end, error] = std::from_chars(text.data(), text.data() + colon, resume.port);
  if (error != std::errc{} || end != text.data() + colon || resume.port == 0) return std::nullopt;
  resume.token = text.substr(colon + 1);
  return resume;
}

// Long enough for a reload, or for the browser to put a page back after it was restarted.
constexpr auto kLastPageGrace = std::chrono::seconds{10};
constexpr auto kPageCheckInterval = std::chrono::milliseconds{500};

void open_in_browser(const std::string& url, bool app_window) {
  if (auto opened = app_window ? platform::open_app_window(url) : platform::open_url(url); !opened) {
    std::fprintf(stderr, "quorvane: could not open a browser (%s); open the address above yourself\n",
                 opened.error().c_str());
  }
}

enum class ServeEnd { not_started, stopped, restart };

// Serves until the loop ends (a signal, or the page's "exit" or "restart"); tells how it ended.
ServeEnd serve(const LoopbackAppOptions& options, Resume& address) {
  server::LoopbackOptions server_options{options.port, {}};
  bool open_browser = options.open_browser;
  if (auto resume = take_resume()) {
    server_options = {resume->port, std::move(resume->token)};
    open_browser = false;
  }

  net::io_context io{1};
  const bridge::AppCommands* commands = nullptr;
  // The dispatcher needs the server's emitter, so the server starts first and takes commands
  // through this forwarder; none can arrive before io.run().
  bridge::CommandHandler forward = [&commands](std::string_view command, std::string_view args_json,
                                               protocol::ResponderPtr responder) {
    return commands != nullptr && bridge::offer_command(commands->handlers(), command, args_json, responder);
  };
  auto started = server::LoopbackServer::start(io, assets::embedded_asset_table(), {forward}, std::move(server_options));
  if (!started) {
    std::fprintf(stderr, "quorvane serve: %s\n", started.error().c_str());
    return ServeEnd::not_started;
  }
  server::LoopbackServer& server = **started;
  address = {server.identity().port, server.identity().token};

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
      stop();
    });
  });
  commands = &app;
  signals.async_wait([&](const boost::system::error_code& error, int) {
    if (!error) stop();
  });

  const std::string url = server.identity().url();
  std::printf("%s\n", url.c_str());
  std::fflush(stdout);
  std::fprintf(stderr, "quorvane: serving the front end on loopback only; open the address above in a browser "
                       "(Ctrl+C stops)\n");
  if (open_browser) open_in_browser(url, options.app_window);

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
  if (ended == ServeEnd::restart) {
    const std::string failure =
        platform::relaunch_self({std::string{kResumeVariable} + "=" + std::to_string(address.port) + ":" + address.token});
    std::fprintf(stderr, "quorvane: %s\n", failure.c_str());
    return 1;
  }
  return 0;
}

}  // namespace quorvane::app
