#pragma once
// The history commands for the front end and the command line, which answer with the same texts
// byte for byte, and the keeping of a finished read.
#include <boost/asio/thread_pool.hpp>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "protocol/responder.hpp"
#include "reader/record.hpp"

namespace quorvane::commands {

inline constexpr std::string_view kHistoryList = "history_list";
inline constexpr std::string_view kHistoryDiff = "history_diff";
inline constexpr std::string_view kHistoryPlayer = "history_player";

// history_list {}, history_diff {"from","to"[,"top"]}, history_player {"uid"[,"saveKey"]} against the
// database at file (history::history_file() when not given). args_json is the invoke's arguments.
std::expected<std::string, std::string> run_history_command(std::string_view command, std::string_view args_json,
                                                            const std::optional<std::filesystem::path>& file = {});

// Takes one of the history commands with its arguments and answers it from the pool, or answers
// false and leaves the responder untouched; the bridge routes commands to it in this shape.
using HistoryCommandHandler =
    std::function<bool(std::string_view command, std::string_view args_json, protocol::ResponderPtr responder)>;
HistoryCommandHandler history_commands(boost::asio::thread_pool& pool);

// Removes one read (quorvane history forget).
std::expected<void, std::string> forget_read(std::int64_t read_id, const std::optional<std::filesystem::path>& file = {});

// Keeps a finished read in the history. A history that is off (damaged or newer database, no data
// folder) is reported once per process through the log and never stops a read; nothing here throws.
void record_read(std::span<const reader::PlayerRecord> players, const std::optional<std::filesystem::path>& file = {}) noexcept;

// Milliseconds since the epoch, the history's clock.
std::int64_t now_ms();

}  // namespace quorvane::commands
