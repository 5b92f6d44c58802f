#pragma once
#include <boost/asio/thread_pool.hpp>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "protocol/emitter.hpp"
#include "protocol/responder.hpp"

namespace quorvane::bridge {

inline constexpr std::string_view kReadPlayers = "read_players";
inline constexpr std::string_view kReaderStatus = "reader_status";
inline constexpr std::string_view kDetectFm = "detect_fm";
// read_players' arguments {"players":"streamed"}: the caller's page keeps the read-batch events,
// so when its call starts the read the answer leaves the players out (see docs/read-wire.md).
inline constexpr std::string_view kStreamedPlayers = "streamed";

struct DispatcherOptions {
  // Read this memory image instead of the running game.
  std::optional<std::filesystem::path> image;
  // Keep reads of the image in the history too (reads of the game always are).
  bool record_history = false;
};

// Routes the three back-end commands. read_players goes to the pool as one task (one at a time: a
// read_players arriving while one runs gets that read's result); reader_status and
// detect_fm complete before dispatch returns.
class Dispatcher {
 public:
  Dispatcher(boost::asio::thread_pool& pool, std::shared_ptr<protocol::EventEmitter> emitter, DispatcherOptions options);
  ~Dispatcher();
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  // False when the name is none of the three commands: the transport then answers with its own
  // not-found error and nothing else happens.
  bool dispatch(std::string_view command, protocol::ResponderPtr responder, std::string_view args_json = "{}");

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorvane::bridge
