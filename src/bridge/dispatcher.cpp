#include "bridge/dispatcher.hpp"

#include <boost/asio/post.hpp>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "commands/detect_fm.hpp"
#include "commands/history.hpp"
#include "commands/locators.hpp"
#include "commands/read_players.hpp"
#include "commands/reader_status.hpp"

namespace quorvane::bridge {

namespace {

constexpr std::string_view kReadPlayers = "read_players";
constexpr std::string_view kReaderStatus = "reader_status";
constexpr std::string_view kDetectFm = "detect_fm";

// The whole read on the worker thread that runs it: events go out from here as they arise, and
// the command is settled exactly once, whatever happens inside. A read to keep goes into the
// history after its answer has gone out, so the page never waits for the database.
void run_read(const std::optional<std::filesystem::path>& image, bool keep, protocol::EventEmitter& emitter,
              protocol::Responder& responder) {
  std::expected<std::string, std::string> result;
  std::vector<reader::PlayerRecord> players;
  try {
    const auto locator = commands::make_game_locator(image);
    result = commands::read_players(*locator, emitter, keep ? &players : nullptr);
  } catch (const std::exception& error) {
    result = std::unexpected(std::string("The read stopped unexpectedly: ") + error.what());
  } catch (...) {
    result = std::unexpected(std::string("The read stopped unexpectedly."));
  }
  if (!result) return responder.reject(std::move(result.error()));
  responder.resolve(std::move(*result));
  if (keep) commands::record_read(players);
}

// The two answers that cannot fail: anything going wrong inside them means "not found".
std::string status_of(const std::optional<std::filesystem::path>& image) {
  try {
    const auto locator = commands::make_game_locator(image);
    return commands::reader_status(*locator);
  } catch (...) {
    return commands::reader_status_json(std::nullopt);
  }
}

std::string detection() {
  try {
    return commands::detect_fm();
  } catch (...) {
    return commands::install_detection_json(std::nullopt);
  }
}

}  // namespace

struct Dispatcher::Impl {
  boost::asio::thread_pool& pool;
  std::shared_ptr<protocol::EventEmitter> emitter;
  DispatcherOptions options;
};

Dispatcher::Dispatcher(boost::asio::thread_pool& pool, std::shared_ptr<protocol::EventEmitter> emitter, DispatcherOptions options)
    : impl_(std::make_unique<Impl>(Impl{pool, emitter ? std::move(emitter) : std::make_shared<protocol::SilentEmitter>(),
                                        std::move(options)})) {}

Dispatcher::~Dispatcher() = default;

bool Dispatcher::dispatch(std::string_view command, protocol::ResponderPtr responder) {
  if (command == kReadPlayers) {
    // The task owns what it needs, so it may outlive this dispatcher.
    const bool keep = !impl_->options.image || impl_->options.record_history;
    boost::asio::post(impl_->pool, [image = impl_->options.image, keep, emitter = impl_->emitter,
                                    responder = std::move(responder)] { run_read(image, keep, *emitter, *responder); });
    return true;
  }
  if (command == kReaderStatus) {
    responder->resolve(status_of(impl_->options.image));
    return true;
  }
  if (command == kDetectFm) {
    responder->resolve(detection());
    return true;
  }
  return false;
}

}  // namespace quorvane::bridge
