#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "commands/game_locator.hpp"

namespace quorvane::commands {

// {"pid":N,"running":true} when the game is found, {"pid":null,"running":false} otherwise. Only
// looks the game up; never opens it and never fails.
std::string reader_status(GameLocator& locator);

// The same answer for a process id already looked up (nothing: not running).
std::string reader_status_json(std::optional<std::uint32_t> pid);

}  // namespace quorvane::commands
