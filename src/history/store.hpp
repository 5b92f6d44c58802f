#pragma once
// The history database: every read saved as the changes since the previous read of the same save,
// so that any stored read can be rebuilt exactly and two reads compared.
//
// Which save a read belongs to (its save key): the candidates are the save lines whose newest read
// has a game year not later than this read's (game time only moves forward inside one save). Of
// those, the read joins the line whose newest read shares the most uids with it, provided at least
// half of this read's uids are among them; otherwise it starts a new line. Only the eight most
// recently used lines are considered, which bounds the work of one save.
#include <chrono>
#include <cstdint>
#include <ctime>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "reader/record.hpp"

namespace quorvane::history {

inline constexpr int kSchemaVersion = 2;
inline constexpr std::size_t kSaveLineCandidates = 8;

struct ReadInfo {
  std::int64_t id = 0;
  std::int64_t taken_at = 0;  // milliseconds since the epoch
  std::int64_t save_key = 0;
  std::uint32_t year = 0;
  std::uint64_t count = 0;
  friend bool operator==(const ReadInfo&, const ReadInfo&) = default;
};

struct Change {
  std::int64_t before = 0;
  std::int64_t after = 0;
};

struct AttributeChange {
  std::string name;
  Change change;
};

struct ChangedPlayer {
  std::uint32_t uid = 0;
  std::optional<std::string> name;
  Change ca, pa, value;
  std::vector<AttributeChange> attributes;  // visible then hidden, each in name order
};

struct PlayerSummary {
  std::uint32_t uid = 0;
  std::optional<std::string> name;
  std::int64_t ca = 0, pa = 0, value = 0;
};

struct Diff {
  std::int64_t from = 0;
  std::int64_t to = 0;
  std::vector<ChangedPlayer> changed;  // CA change descending, then uid ascending
  std::vector<PlayerSummary> appeared;  // CA descending, then uid ascending
  std::vector<PlayerSummary> left;
  // How many there were before a top limit cut the lists.
  std::size_t changed_total = 0, appeared_total = 0, left_total = 0;
};

struct SeriesPoint {
  std::int64_t read_id = 0;
  std::int64_t taken_at = 0;
  reader::PlayerRecord record;
};

struct Series {
  std::uint32_t uid = 0;
  std::int64_t save_key = 0;  // 0 when no stored read holds the player
  std::vector<SeriesPoint> points;  // oldest first
};

// What a store is opened for. view never creates, migrates or writes the file (an absent history
// views as an empty one, a read-only one is read as it is); keep and forget open it as a save does.
enum class Access { keep, forget, view };

inline constexpr std::chrono::milliseconds kSaveWait{15000};

class Store {
 public:
  // Opens the database at file for access. SQLite's own recovery brings back whatever a process
  // that was stopped had committed. A file SQLite finds damaged is moved aside to a dated name beside
  // it (never written to, never deleted) and a new history started, which notice() then says; a
  // file of another program or of a newer schema is left alone. The error is the message for the
  // user: history off and why, read-only, busy (another process held the write lock for longer
  // than wait), or the disk full.
  static std::expected<Store, std::string> open(const std::filesystem::path& file, Access access = Access::keep,
                                                std::chrono::milliseconds wait = kSaveWait);
  // What the opening did that the user should hear of (a damaged file moved aside).
  const std::optional<std::string>& notice() const;

  Store(Store&&) noexcept;
  Store& operator=(Store&&) noexcept;
  ~Store();

  // One transaction. An empty read is not kept (it says nothing about any save). A player is stored
  // again only when something about him changed: a new record index alone is not a change (the read
  // keeps the indexes that moved, so it still rebuilds exactly).
  std::expected<std::optional<ReadInfo>, std::string> save(std::span<const reader::PlayerRecord> players,
                                                            std::int64_t taken_at);
  std::expected<std::vector<ReadInfo>, std::string> list() const;  // newest first
  // The records the read returned, in index order (equal indexes by uid); name_pointer is not kept.
  std::expected<std::vector<reader::PlayerRecord>, std::string> rebuild(std::int64_t read_id) const;
  // Removes the read and every stored version no other read refers to.
  std::expected<void, std::string> forget(std::int64_t read_id);
  // top > 0 keeps the top players with the largest CA change either way (and as many appeared and left).
  std::expected<Diff, std::string> diff(std::int64_t from, std::int64_t to, std::size_t top = 0) const;
  // The player's series in the newest save line that holds him, or in save_key when given.
  std::expected<Series, std::string> series(std::uint32_t uid, std::optional<std::int64_t> save_key = {}) const;

 private:
  struct Impl;
  explicit Store(std::unique_ptr<Impl> impl);
  std::expected<std::optional<ReadInfo>, std::string> save_read(std::span<const reader::PlayerRecord> players,
                                                                 std::int64_t taken_at);
  std::expected<void, std::string> forget_read(std::int64_t read_id);
  std::unique_ptr<Impl> impl_;
};

// What a health check reports of the database at file. It is opened for writing as a read would
// open it, and the write lock taken and let go, but it is never created, migrated, moved or written.
// absent: there is no file yet (history starts with the first kept read), and its folder can be written.
struct DatabaseCheck {
  bool absent = false;
  int schema = 0;
  std::uint64_t reads = 0;
};
// The error says what a save would meet: history off, damaged, read-only, busy.
std::expected<DatabaseCheck, std::string> check_database(const std::filesystem::path& file);

// Texts a user can meet.
std::string no_such_read_text(std::int64_t read_id);
// A failed write said for the user: busy, disk full, read-only, or SQLite's own words; not_done says
// what was lost ("this read was not kept").
std::string write_failure_text(const std::filesystem::path& file, std::string_view sqlite_text, std::string_view not_done);
// A damaged file met by a view or a health check, which leave it as it is.
std::string damaged_view_text(const std::filesystem::path& file);
// Moves file (and its -wal and -shm) to "<stem>-damaged-<UTC date and time><extension>" beside it;
// gives the new name.
std::expected<std::filesystem::path, std::string> set_aside(const std::filesystem::path& file, std::time_t when);

}  // namespace quorvane::history
