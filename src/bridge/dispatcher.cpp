#include "bridge/dispatcher.hpp"

#include <boost/asio/post.hpp>
#include <exception>
#include <string>
#include <utility>

#include "commands/detect_fm.hpp"
#include "commands/locators.hpp"
#include "commands/read_players.hpp"
#include "commands/reader_status.hpp"

namespace quorvane::bridge {

namespace {

constexpr std::string_view kReadPlayers = "read_players";
constexpr std::string_view kReaderStatus = "reader_status";
constexpr std::string_view kDetectFm = "detect_fm";

class SilentEmitter final : public protocol::EventEmitter {
 public:
  void emit(std::string_view, std::string_view) noexcept override {}
};

// The whole read on the worker thread that runs it: events go out from here as they arise, and
// the command is settled exactly once, whatever happens inside.
void run_read(const std::optional<std::filesystem::path>& image, protocol::EventEmitter& emitter, protocol::Responder& responder) {
  std::expected<std::string, std::string> result;
  try {
    const auto locator = commands::make_game_locator(image);
    result = commands::read_players(*locator, emitter);
  } catch (const std::exception& error) {
    result = std::unexpected(std::string("The read stopped unexpectedly: ") + error.what());
  } catch (...) {
    result = std::unexpected(std::string("The read stopped unexpectedly."));
  }
  if (result) {
    responder.resolve(std::move(*result));
  } else {
    responder.reject(std::move(result.error()));
  }
}

// The two answers that cannot fail: anything going wrong inside them means "not found".
std::string status_of(const std::optional<std::filesystem::path>& image) {
  try {
    const auto locator = commands::make_game_locator(image);
    return commands::reader_status(*locator);
  } catch (...) {
    return R"({"pid":null,"running":false})";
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
    : impl_(std::make_unique<Impl>(Impl{pool, emitter ? std::move(emitter) : std::make_shared<SilentEmitter>(),
                                        std::move(options)})) {}

Dispatcher::~Dispatcher() = default;

bool Dispatcher::dispatch(std::string_view command, protocol::ResponderPtr responder) {
  if (command == kReadPlayers) {
    // The task owns what it needs, so it may outlive this dispatcher.
    boost::asio::post(impl_->pool, [image = impl_->options.image, emitter = impl_->emitter,
                                    responder = std::move(responder)] { run_read(image, *emitter, *responder); });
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
