#pragma once
#include <string>

#include "commands/game_locator.hpp"

namespace quorvane::commands {

// {"pid":N,"running":true} when the game is found, {"pid":null,"running":false} otherwise. Only
// looks the game up; never opens it and never fails.
std::string reader_status(GameLocator& locator);

}  // namespace quorvane::commands
