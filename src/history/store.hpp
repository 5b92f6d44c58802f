#pragma once
// The history database: every read saved as the changes since the previous read of the same save,
// so that any stored read can be rebuilt exactly and two reads compared.
//
// Which save a read belongs to (its save key): the candidates are the save lines whose newest read
// has a game year not later than this read's (game time only moves forward inside one save). Of
// those, the read joins the line whose newest read shares the most uids with it, provided at least
// half of this read's uids are among them; otherwise it starts a new line. Only the eight most
// recently used lines are considered, which bounds the work of one save.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "reader/record.hpp"

namespace quorvane::history {

inline constexpr int kSchemaVersion = 1;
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

class Store {
 public:
  // Opens (creating when absent) the database at file. A file that is damaged, is not a history
  // database or was written by a newer schema is never written to: the error is the message that
  // says history is off and why.
  static std::expected<Store, std::string> open(const std::filesystem::path& file);

  Store(Store&&) noexcept;
  Store& operator=(Store&&) noexcept;
  ~Store();

  // One transaction. An empty read is not kept (it says nothing about any save).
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
  std::unique_ptr<Impl> impl_;
};

// What a health check reports of the database at file. It is opened read-only: never created,
// migrated or written. absent: there is no file yet (history starts with the first kept read).
struct DatabaseCheck {
  bool absent = false;
  int schema = 0;
  std::uint64_t reads = 0;
};
// The error is the same "History is off: …" text a save would log.
std::expected<DatabaseCheck, std::string> check_database(const std::filesystem::path& file);

// Texts a user can meet.
std::string no_such_read_text(std::int64_t read_id);

}  // namespace quorvane::history
