#include "commands/process_locator.hpp"

namespace quorvane::commands {

std::optional<std::uint32_t> ProcessLocator::find() { return reader::find_game_process(consider_); }

std::expected<std::unique_ptr<reader::MemorySource>, std::string> ProcessLocator::open(std::uint32_t pid) {
  auto opened = reader::open_game_process(pid);
  if (!opened) return std::unexpected(std::move(opened.error()));
  return std::unique_ptr<reader::MemorySource>(std::move(*opened));
}

}  // namespace quorvane::commands
