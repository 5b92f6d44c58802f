#pragma once
// The history file's health, below the store: opening it for viewing or for writing (created,
// recovered, its schema brought up to date), the checks that decide whether it is ours, current and
// whole, and the texts a user meets when it is not. The declarations a user of the history needs
// (check_database, the texts, set_aside) are in store.hpp.
#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "history/sqlite.hpp"
#include "history/store.hpp"

namespace quorvane::history {

inline constexpr std::string_view kDamagedWhy = "is damaged (SQLite's integrity check failed)";

// What was lost when a keep or a forget could not open the file.
std::string_view not_done_text(Access access);
// "History is off: the history database FILE WHY. It was left as it is; WHAT_TO_DO Reads go on as usual."
std::string off_text(const std::filesystem::path& file, std::string_view why, std::string_view what_to_do);

// Why an open database is refused: only damaged files are moved aside; another program's file or a
// newer schema is left alone, and any other failure (busy, read-only, full) is said as it is.
enum class Refusal { damaged, foreign, newer, other };
struct Refused {
  Refusal kind;
  std::string text;  // for foreign and newer the whole message; otherwise SQLite's words
};

// Opened for viewing: never created, migrated or written. An absent or empty file views as an empty
// history; a file whose shared-memory index cannot be made here (a read-only folder) is read as it is.
std::expected<Connection, std::string> open_for_viewing(const std::filesystem::path& file);

// Opened for writing as a kept read does: created when absent, SQLite's own recovery of a log left
// by an interrupted process, WAL mode, the schema brought up to date. A damaged file is refused as
// such, for the caller to move aside.
std::expected<Connection, Refused> open_for_writing(const std::filesystem::path& file, std::chrono::milliseconds wait,
                                                    std::string_view not_done);

}  // namespace quorvane::history
