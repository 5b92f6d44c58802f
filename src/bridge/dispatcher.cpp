#include "bridge/dispatcher.hpp"

#include <boost/asio/post.hpp>
#include <exception>
#include <mutex>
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

// The whole read on the worker thread that runs it: events go out from here as they arise, and
// it ends with a result or a failure text, whatever happens inside. With `kept` it also hands back
// the decoded players, for the history.
std::expected<std::string, std::string> run_read(const std::optional<std::filesystem::path>& image,
                                                 protocol::EventEmitter& emitter,
                                                 std::vector<reader::PlayerRecord>* kept) {
  std::expected<std::string, std::string> result;
  try {
    const auto locator = commands::make_game_locator(image);
    result = commands::read_players(*locator, emitter, kept);
  } catch (const std::exception& error) {
    result = std::unexpected(std::string("The read stopped unexpectedly: ") + error.what());
  } catch (...) {
    result = std::unexpected(std::string("The read stopped unexpectedly."));
  }
  return result;
}

// One read at a time: every read_players that arrives while a read runs waits for that read and
// gets its result. Two reads at once would only interleave their events on the same names and
// hold two copies of every player.
struct SharedRead {
  std::mutex mutex;
  bool running = false;
  std::vector<protocol::ResponderPtr> waiting;
};

void settle(std::vector<protocol::ResponderPtr>& waiting, std::expected<std::string, std::string> result) {
  if (result) {
    const auto shared = std::make_shared<const std::string>(std::move(*result));
    for (const auto& responder : waiting) responder->resolve_shared(shared);
  } else {
    for (const auto& responder : waiting) responder->reject(result.error());
  }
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
  std::shared_ptr<SharedRead> read = std::make_shared<SharedRead>();
};

Dispatcher::Dispatcher(boost::asio::thread_pool& pool, std::shared_ptr<protocol::EventEmitter> emitter, DispatcherOptions options)
    : impl_(std::make_unique<Impl>(Impl{pool, emitter ? std::move(emitter) : std::make_shared<protocol::SilentEmitter>(),
                                        std::move(options)})) {}

Dispatcher::~Dispatcher() = default;

bool Dispatcher::dispatch(std::string_view command, protocol::ResponderPtr responder) {
  if (command == kReadPlayers) {
    {
      const std::lock_guard lock(impl_->read->mutex);
      impl_->read->waiting.push_back(std::move(responder));
      if (impl_->read->running) return true;
      impl_->read->running = true;
    }
    // The task owns what it needs, so it may outlive this dispatcher. A read to keep goes into
    // the history after its answer has gone out, so no page waits for the database.
    const bool keep = !impl_->options.image || impl_->options.record_history;
    boost::asio::post(impl_->pool, [image = impl_->options.image, keep, emitter = impl_->emitter, read = impl_->read] {
      std::vector<reader::PlayerRecord> players;
      auto result = run_read(image, *emitter, keep ? &players : nullptr);
      const bool succeeded = result.has_value();
      std::vector<protocol::ResponderPtr> waiting;
      {
        const std::lock_guard lock(read->mutex);
        waiting.swap(read->waiting);
        read->running = false;
      }
      settle(waiting, std::move(result));
      if (keep && succeeded) commands::record_read(players);
    });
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
