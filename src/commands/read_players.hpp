#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "commands/game_locator.hpp"
#include "protocol/emitter.hpp"
#include "reader/read_loop.hpp"

namespace quorvane::commands {

inline constexpr const char* kNotRunningText = "Football Manager 26 is not running";

// The read loop's findings as the front end's events: "read-progress" in the reading phase and
// "read-batch" with the players of each batch.
class ReadEvents final : public reader::ReadSink {
 public:
  explicit ReadEvents(protocol::EventEmitter& emitter) : emitter_(emitter) {}
  void progress(std::uint64_t done, std::uint64_t total) override;
  void batch(std::span<const reader::PlayerRecord> players) override;

 private:
  protocol::EventEmitter& emitter_;
};

// One whole read: the "scanning" progress, find and open the game, the read loop with its events,
// read-done. Gives the players read, or the failure text of the command. coverage, when given,
// receives how many elements of the run could not be read.
std::expected<std::vector<reader::PlayerRecord>, std::string> read_player_records(
    GameLocator& locator, protocol::EventEmitter& emitter, reader::ReadCoverage* coverage = nullptr);

// What the user is told after a read that could not read every element of the run; nothing after
// a complete one.
std::optional<std::string> incomplete_read_text(const reader::ReadCoverage& coverage);

// read_player_records() with the players as the ReadResult JSON. When players is given, it
// receives the result's records as well (for the history, kept after the answer has gone out).
std::expected<std::string, std::string> read_players(GameLocator& locator, protocol::EventEmitter& emitter,
                                                     std::vector<reader::PlayerRecord>* players = nullptr);

}  // namespace quorvane::commands
