#include "commands/read_players.hpp"

#include "protocol/wire.hpp"

namespace quorvane::commands {

// The anchor of one player known to exist in the game's database: finding it first usually
// spares the search of every readable byte.
inline constexpr reader::ScanHint kKnownPlayer{1, 12350, 29179241};

void ReadEvents::progress(std::uint64_t done, std::uint64_t total) {
  if (!emitter_.listening()) return;
  emitter_.emit(protocol::kReadProgressEvent, protocol::to_json(protocol::ReadProgress{protocol::kPhaseReading, done, total}));
}

void ReadEvents::batch(std::span<const reader::PlayerRecord> players) {
  // A batch's JSON costs about as much as the answer's own: a command-line read without events
  // would otherwise build every player's twice.
  if (!emitter_.listening()) return;
  emitter_.emit_batch(players);
}

std::expected<std::vector<reader::PlayerRecord>, std::string> read_player_records(
    GameLocator& locator, protocol::EventEmitter& emitter, reader::ReadCoverage* coverage) {
  emitter.emit(protocol::kReadProgressEvent, protocol::to_json(protocol::ReadProgress{protocol::kPhaseScanning, 0, 0}));
  const auto pid = locator.find();
  if (!pid) return std::unexpected(std::string(kNotRunningText));
  auto source = locator.open(*pid);
  if (!source) return std::unexpected(std::move(source.error()));

  ReadEvents events(emitter);
  auto players = reader::run_read_loop(**source, kKnownPlayer, events, coverage);
  emitter.emit(protocol::kReadDoneEvent, "null");
  return players;  // the game handle closes here, before the answer goes out
}

std::expected<std::string, std::string> read_players(GameLocator& locator, protocol::EventEmitter& emitter,
                                                     std::vector<reader::PlayerRecord>* players_out) {
  reader::ReadCoverage coverage;
  auto players = read_player_records(locator, emitter, &coverage);
  if (!players) return std::unexpected(std::move(players.error()));
  auto result = protocol::to_json(protocol::ReadResult{.players = *players, .coverage = coverage});
  if (players_out) *players_out = std::move(*players);
  return result;
}

std::optional<std::string> incomplete_read_text(const reader::ReadCoverage& coverage) {
  if (coverage.unread == 0) return std::nullopt;
  return std::to_string(coverage.unread) + " of " + std::to_string(coverage.elements) +
         " elements could not be read; the list may be incomplete";
}

}  // namespace quorvane::commands
