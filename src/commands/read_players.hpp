#pragma once
#include <expected>
#include <string>

#include "bridge/emitter.hpp"
#include "commands/game_locator.hpp"

namespace quorvane::commands {

inline constexpr const char* kNotRunningText = "Football Manager 26 is not running";

// One whole read: the "scanning" progress, find and open the game, the read loop with its events,
// the remainder batch, read-done. Gives the ReadResult JSON, or the failure text of the command.
std::expected<std::string, std::string> read_players(GameLocator& locator, bridge::EventEmitter& emitter);

}  // namespace quorvane::commands
