#pragma once
// Where a read gets its game memory from: the running game process, or a memory image given at
// start-up. read_players and reader_status only ever see this interface.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "reader/memory_source.hpp"

namespace quorvane::commands {

class GameLocator {
 public:
  virtual ~GameLocator() = default;

  // The game's process id, or nothing when the game is not running.
  virtual std::optional<std::uint32_t> find() = 0;

  // Opens the found game read-only. The failure text is what the user is shown. Destroying the
  // source closes whatever handle it holds.
  virtual std::expected<std::unique_ptr<reader::MemorySource>, std::string> open(std::uint32_t pid) = 0;
};

}  // namespace quorvane::commands
