#include "commands/locators.hpp"
#include "commands/read_players.hpp"

namespace quorvane::commands {
namespace {

// Until the process on this platform can be read: the game is never found.
class AbsentGameLocator final : public GameLocator {
 public:
  std::optional<std::uint32_t> find() override { return std::nullopt; }
  std::expected<std::unique_ptr<reader::MemorySource>, std::string> open(std::uint32_t) override {
    return std::unexpected(std::string(kNotRunningText));
  }
};

}  // namespace

std::unique_ptr<GameLocator> running_game_locator() { return std::make_unique<AbsentGameLocator>(); }

}  // namespace quorvane::commands
