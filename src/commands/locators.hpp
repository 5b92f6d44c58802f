#pragma once
#include <filesystem>
#include <memory>
#include <optional>

#include "commands/game_locator.hpp"

namespace quorvane::commands {

// With an image: a locator that always "finds" the game (as this process) and opens the image,
// so every read runs without the game. Without: the running game.
std::unique_ptr<GameLocator> make_game_locator(const std::optional<std::filesystem::path>& image);

// The running game on this platform (running_game_linux.cpp, running_game_windows.cpp).
std::unique_ptr<GameLocator> running_game_locator();

}  // namespace quorvane::commands
