#include "commands/process_locator.hpp"

#include "reader/block_cache.hpp"

namespace quorvane::commands {

std::optional<std::uint32_t> ProcessLocator::find() { return reader::find_game_process(consider_); }

std::expected<std::unique_ptr<reader::MemorySource>, std::string> ProcessLocator::open(std::uint32_t pid) {
  auto opened = reader::open_game_process(pid);
  if (!opened) return std::unexpected(std::move(opened.error()));
  // A read walks the player array and decodes it a few bytes at a time; over another process each
  // of those is a call into the kernel, unless it is served from a block already read.
  return std::unique_ptr<reader::MemorySource>(std::make_unique<reader::BlockCache>(std::move(*opened)));
}

}  // namespace quorvane::commands
