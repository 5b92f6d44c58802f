#include "bridge/dispatcher.hpp"

#include <boost/asio/post.hpp>
#include <exception>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "commands/detect_fm.hpp"
#include "commands/history.hpp"
#include "commands/locators.hpp"
#include "commands/read_players.hpp"
#include "commands/reader_status.hpp"
#include "protocol/wire.hpp"

namespace quorvane::bridge {

namespace {

// The whole read on the worker thread that runs it: events go out from here as they arise, and
// it ends with the players read or a failure text, whatever happens inside.
struct ReadOutcome {
  std::vector<reader::PlayerRecord> players;
  reader::ReadCoverage coverage;
};

std::expected<ReadOutcome, std::string> run_read(const std::optional<std::filesystem::path>& image,
                                                 protocol::EventEmitter& emitter) {
  try {
    const auto locator = commands::make_game_locator(image);
    ReadOutcome outcome;
    auto players = commands::read_player_records(*locator, emitter, &outcome.coverage);
    if (!players) return std::unexpected(std::move(players.error()));
    outcome.players = std::move(*players);
    return outcome;
  } catch (const std::exception& error) {
    return std::unexpected(std::string("The read stopped unexpectedly: ") + error.what());
  } catch (...) {
    return std::unexpected(std::string("The read stopped unexpectedly."));
  }
}

// A caller waiting for a read, and whether its page has every batch of it: a page that asked for
// the streamed form and whose call started the read heard the read from its first event, so its
// answer leaves the players out.
struct Waiter {
  protocol::ResponderPtr responder;
  bool streamed = false;
};

// One read at a time: every read_players that arrives while a read runs waits for that read and
// gets its result. Two reads at once would only interleave their events on the same names and
// hold two copies of every player.
struct SharedRead {
  std::mutex mutex;
  bool running = false;
  std::vector<Waiter> waiting;
};

// Each caller gets the form it can use; the full result is built only when someone needs it.
void settle(std::vector<Waiter>& waiting, const std::expected<ReadOutcome, std::string>& result) {
  if (!result) {
    for (const auto& waiter : waiting) waiter.responder->reject(result.error());
    return;
  }
  std::shared_ptr<const std::string> full;
  std::shared_ptr<const std::string> streamed;
  for (const auto& waiter : waiting) {
    auto& form = waiter.streamed ? streamed : full;
    if (!form) {
      const protocol::ReadResult answer{.players = result->players, .coverage = result->coverage};
      form = std::make_shared<const std::string>(waiter.streamed ? protocol::to_streamed_json(answer)
                                                                 : protocol::to_json(answer));
    }
    waiter.responder->resolve_shared(form);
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

bool wants_streamed_form(std::string_view args_json) {
  const auto args = nlohmann::json::parse(args_json, nullptr, false);
  return args.is_object() && args.value("players", nlohmann::json()) == kStreamedPlayers;
}

bool Dispatcher::dispatch(std::string_view command, protocol::ResponderPtr responder, std::string_view args_json) {
  if (command == kReadPlayers) {
    {
      const std::lock_guard lock(impl_->read->mutex);
      // Only the call that starts a read can rely on its page having heard all of it.
      const bool starts = !impl_->read->running;
      impl_->read->waiting.push_back(Waiter{std::move(responder), starts && wants_streamed_form(args_json)});
      if (!starts) return true;
      impl_->read->running = true;
    }
    // The task owns what it needs, so it may outlive this dispatcher. A read to keep goes into
    // the history after its answer has gone out, so no page waits for the database.
    const bool keep = !impl_->options.image || impl_->options.record_history;
    boost::asio::post(impl_->pool, [image = impl_->options.image, keep, emitter = impl_->emitter, read = impl_->read] {
      const auto result = run_read(image, *emitter);
      std::vector<Waiter> waiting;
      {
        const std::lock_guard lock(read->mutex);
        waiting.swap(read->waiting);
        read->running = false;
      }
      settle(waiting, result);
      if (keep && result) commands::record_read(result->players);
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
