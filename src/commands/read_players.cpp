#include "commands/read_players.hpp"

#include <vector>

#include "bridge/wire.hpp"
#include "reader/read_loop.hpp"

namespace quorvane::commands {

// The anchor of one player known to exist in the game's database: finding it first usually
// spares the search of every readable byte.
inline constexpr reader::ScanHint kKnownPlayer{1, 12350, 29179241};

std::expected<std::string, std::string> read_players(GameLocator& locator, bridge::EventEmitter& emitter) {
  emitter.emit(bridge::kReadProgressEvent, bridge::to_json(bridge::ReadProgress{bridge::kPhaseScanning, 0, 0}));
  const auto pid = locator.find();
  if (!pid) return std::unexpected(std::string(kNotRunningText));
  auto source = locator.open(*pid);
  if (!source) return std::unexpected(std::move(source.error()));

  std::vector<reader::PlayerRecord> batch;
  batch.reserve(reader::kBatchSize);
  const auto players = reader::run_read_loop(**source, kKnownPlayer, emitter, batch);
  if (!batch.empty()) emitter.emit(bridge::kReadBatchEvent, bridge::to_json(bridge::ReadBatch{batch}));
  emitter.emit(bridge::kReadDoneEvent, "null");
  source->reset();  // closes the game handle before the answer goes out
  return bridge::to_json(bridge::ReadResult{players});
}

}  // namespace quorvane::commands
