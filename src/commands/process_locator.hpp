#pragma once
#include "commands/game_locator.hpp"
#include "reader/game_process.hpp"

namespace quorvane::commands {

// The running game: found by its process name, opened read-only.
class ProcessLocator final : public GameLocator {
 public:
  // The filter, when given, limits which process ids count as candidates.
  explicit ProcessLocator(reader::PidFilter consider = {}) : consider_(std::move(consider)) {}

  std::optional<std::uint32_t> find() override;
  std::expected<std::unique_ptr<reader::MemorySource>, std::string> open(std::uint32_t pid) override;

 private:
  reader::PidFilter consider_;
};

}  // namespace quorvane::commands
