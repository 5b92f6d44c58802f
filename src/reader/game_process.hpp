#pragma once
// The running game as a MemorySource. Finding it, opening it read-only and reading its memory are
// per platform (process_linux.cpp, process_windows.cpp); this header is the same everywhere.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "reader/memory_source.hpp"

namespace quorvane::reader {

// The game's executable is fm.exe; the system may report it in any letter case. Exactly those six
// bytes: fm.exe.bak, xfm.exe or a trailing blank are other programs.
bool is_game_process_name(std::string_view name);

// Decides which process ids a search may look at.
using PidFilter = std::function<bool(std::uint32_t)>;

// The first process, in the system's listing order, whose name is the game's; nothing when none
// runs. The filter, when given, restricts the search to the ids it accepts.
std::optional<std::uint32_t> find_game_process(const PidFilter& consider = {});

// The opened game. Lives for one read and closes its handle exactly once, on close() or at the
// latest when destroyed. Reads never write, suspend or change the game.
class GameProcess final : public MemorySource {
 public:
  ~GameProcess() override;
  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;

  // All of [address, address + length), or nothing: a span that reaches unreadable memory, or a
  // game that has exited, gives nothing. Length 0 gives an empty list without asking the system.
  std::optional<Bytes> read(std::uint64_t address, std::uint64_t length) override;
  std::optional<std::size_t> read_into(std::uint64_t address, std::span<std::uint8_t> out) override;

  // The game's readable memory in the user part of its address space, ascending.
  std::vector<MemoryRegion> regions() override;

  std::uint32_t pid() const { return pid_; }
  void close();

 private:
  friend std::expected<std::unique_ptr<GameProcess>, std::string> open_game_process(std::uint32_t pid);
  GameProcess(std::uint32_t pid, std::intptr_t handle) : pid_(pid), handle_(handle) {}

  std::uint32_t pid_;
  std::intptr_t handle_;  // the platform's handle on the process; kClosed once closed
  static constexpr std::intptr_t kClosed = -1;
};

// Opens the process for reading only. The failure text says which process, why, and what the
// user can do about it.
std::expected<std::unique_ptr<GameProcess>, std::string> open_game_process(std::uint32_t pid);

}  // namespace quorvane::reader
