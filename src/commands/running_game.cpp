/*
 * Supplies the running game's locator: a ProcessLocator without a pid filter.
 */
#include "commands/locators.hpp"
#include "commands/process_locator.hpp"

namespace quorvane::commands {

std::unique_ptr<GameLocator> running_game_locator() { return std::make_unique<ProcessLocator>(); }

}  // namespace quorvane::commands
