#pragma once
#include <filesystem>
#include <memory>
#include <optional>

#include "commands/game_locator.hpp"

namespace quorvane::commands {

// With an image: a locator that always "finds" the game (as this process) and opens the image,
// so every read runs without the game. Without: the running game.
std::unique_ptr<GameLocator> make_game_locator(const std::optional<std::filesystem::path>& image);

// The running game, found and opened by this platform's process code.
std::unique_ptr<GameLocator> running_game_locator();

}  // namespace quorvane::commands
