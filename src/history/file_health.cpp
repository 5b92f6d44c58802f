#include "history/file_health.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <utility>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace quorvane::history {

namespace {

// "QVHS": marks the file as ours, so a stranger's SQLite file is never taken over.
constexpr std::int64_t kApplicationId = 0x51564853;
constexpr int kBusyTimeoutMs = 15000;
// A health check waits a little for another process's save, not as long as a save would.
constexpr int kCheckBusyTimeoutMs = 2000;

// Each entry brings a database of schema version i to version i + 1.
constexpr std::array<const char*, kSchemaVersion> kMigrations{
    R"sql(
CREATE TABLE name_lists(id INTEGER PRIMARY KEY, names TEXT NOT NULL UNIQUE);
CREATE TABLE reads(id INTEGER PRIMARY KEY AUTOINCREMENT, taken_at INTEGER NOT NULL, save_key INTEGER NOT NULL,
                   year INTEGER NOT NULL, count INTEGER NOT NULL);
CREATE INDEX reads_by_save ON reads(save_key, id);
-- A version of one player's record, present in every read of its save line from from_read up to,
-- not including, until_read (open while it is the player's current record).
CREATE TABLE versions(save_key INTEGER NOT NULL, uid INTEGER NOT NULL, from_read INTEGER NOT NULL,
                      until_read INTEGER, data BLOB NOT NULL, PRIMARY KEY(save_key, uid, from_read)) WITHOUT ROWID;
)sql",
    // A player whose record index alone moved keeps his version; the read keeps his new index.
    R"sql(
ALTER TABLE reads ADD COLUMN moved BLOB;
)sql",
};

std::string cannot_open_text(const std::filesystem::path& file, std::string_view why) {
  return "History is off: the history database " + file.string() + " cannot be opened (" + std::string(why) +
         "). Reads go on as usual.";
}

bool says(std::string_view sqlite_text, int code) { return sqlite_text == sqlite3_errstr(code); }

// Why the history cannot be written here (the file or its folder refuses it), or nothing when it can.
std::optional<std::string> unwritable(const std::filesystem::path& file) {
  std::error_code ec;
  const auto refused = [](const std::filesystem::path& path) -> std::optional<std::string> {
#ifdef _WIN32
    if (::_waccess(path.c_str(), 2) != 0) return std::string(std::strerror(errno));
#else
    if (::access(path.c_str(), W_OK) != 0) return std::string(std::strerror(errno));
#endif
    return std::nullopt;
  };
  if (std::filesystem::exists(file, ec)) {
    if (const auto why = refused(file)) return file.string() + " cannot be written (" + *why + ")";
  }
  // The nearest folder that exists is the one a new file or folder would be made in.
  auto folder = file.parent_path();
  while (!folder.empty() && !std::filesystem::exists(folder, ec) && folder.has_relative_path()) folder = folder.parent_path();
  if (folder.empty()) return std::nullopt;
  if (const auto why = refused(folder)) return "its folder " + folder.string() + " cannot be written (" + *why + ")";
  return std::nullopt;
}

std::string read_only_text(std::string_view why, std::string_view not_done) {
  return "The history is read-only: " + std::string(why) + "; " + std::string(not_done) + ".";
}

}  // namespace

std::string_view not_done_text(Access access) {
  return access == Access::forget ? "nothing was forgotten" : "this read was not kept";
}


std::string off_text(const std::filesystem::path& file, std::string_view why, std::string_view what_to_do) {
  std::string text = "History is off: the history database ";
  text += file.string();
  text += ' ';
  text += why;
  text += ". It was left as it is; ";
  text += what_to_do;
  text += " Reads go on as usual.";
  return text;
}

std::string write_failure_text(const std::filesystem::path& file, std::string_view sqlite_text, std::string_view not_done) {
  if (says(sqlite_text, SQLITE_BUSY)) return "Another Quorvane is saving; " + std::string(not_done);
  if (says(sqlite_text, SQLITE_FULL)) return "The disk is full: " + std::string(not_done);
  if (says(sqlite_text, SQLITE_READONLY) || says(sqlite_text, SQLITE_CANTOPEN) || says(sqlite_text, SQLITE_PERM)) {
    if (const auto why = unwritable(file)) return read_only_text(*why, not_done);
  }
  return "The history database " + file.string() + " could not be written (" + std::string(sqlite_text) + "); " +
         std::string(not_done) + ".";
}

std::string damaged_view_text(const std::filesystem::path& file) {
  return "The history database " + file.string() + " " + std::string(kDamagedWhy) +
         ". The next kept read moves it aside to a dated name beside it and starts a new history; nothing in it is "
         "deleted.";
}

std::expected<std::filesystem::path, std::string> set_aside(const std::filesystem::path& file, std::time_t when) {
  char stamp[32] = "unknown-time";
  if (const std::tm* tm = std::gmtime(&when)) std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", tm);
  const auto stem = file.stem().string() + "-damaged-" + stamp;
  std::error_code ec;
  std::filesystem::path aside;
  for (int n = 1;; ++n) {
    aside = file.parent_path() / (stem + (n == 1 ? "" : "-" + std::to_string(n)) + file.extension().string());
    if (!std::filesystem::exists(aside, ec) && !std::filesystem::exists(aside.string() + "-wal", ec)) break;
  }
  std::filesystem::rename(file, aside, ec);
  if (ec) return std::unexpected(ec.message());
  // The log and its index belong to the file: they go with it, never left to a new history.
  for (const char* part : {"-wal", "-shm"}) {
    const std::filesystem::path from = file.string() + part;
    if (std::filesystem::exists(from, ec)) std::filesystem::rename(from, aside.string() + part, ec);
  }
  return aside;
}

namespace {

Refused refused(std::string sqlite_text) {
  const bool damaged = says(sqlite_text, SQLITE_CORRUPT) || says(sqlite_text, SQLITE_NOTADB);
  return {damaged ? Refusal::damaged : Refusal::other, std::move(sqlite_text)};
}

// Whether an open database is ours and of a schema this program knows; gives its schema version
// (0 for a fresh, empty file).
std::expected<std::int64_t, Refused> validate(const Connection& db, const std::filesystem::path& file, bool existed) {
  // One snapshot for every answer below: another process may be creating the file right now, and
  // its tables seen without its id, from two moments, would look like somebody else's database.
  if (auto begun = db.exec("BEGIN"); !begun) return std::unexpected(refused(begun.error()));
  struct EndRead {
    const Connection& db;
    ~EndRead() { (void)db.exec("COMMIT"); }
  } end_read{db};
  const auto app_id = db.value("PRAGMA application_id");
  if (!app_id) return std::unexpected(refused(app_id.error()));
  const auto version = db.value("PRAGMA user_version");
  if (!version) return std::unexpected(refused(version.error()));
  const auto tables = db.value("SELECT count(*) FROM sqlite_master");
  if (!tables) return std::unexpected(refused(tables.error()));
  if (*app_id != kApplicationId && (*tables > 0 || *version != 0)) {
    return std::unexpected(Refused{Refusal::foreign, off_text(file, "is not a Quorvane history file (another program's database)",
                                                              "move it elsewhere to start a new history.")});
  }
  if (*version > kSchemaVersion) {
    return std::unexpected(Refused{
        Refusal::newer, off_text(file, "was written by a newer version of Quorvane (schema " + std::to_string(*version) + ")",
                                 "update Quorvane to use it.")});
  }
  if (existed) {
    auto check = db.prepare("PRAGMA quick_check(1)");
    if (!check) return std::unexpected(refused(check.error()));
    const bool ok = check->step() && check->text(0) == "ok";
    if (auto done = check->finish(); !done) return std::unexpected(refused(done.error()));
    if (!ok) return std::unexpected(Refused{Refusal::damaged, "integrity check failed"});
  }
  return *version;
}

bool non_empty_file(const std::filesystem::path& file) {
  std::error_code ec;
  return std::filesystem::exists(file, ec) && std::filesystem::file_size(file, ec) > 0 && !ec;
}

// Brings a database from schema version `from` to the current one; the caller holds the write lock.
std::expected<void, std::string> migrate(const Connection& db, std::int64_t from) {
  for (auto v = from; v < kSchemaVersion; ++v) {
    if (auto step = db.exec(kMigrations[static_cast<std::size_t>(v)]); !step) return step;
  }
  if (from == kSchemaVersion) return {};
  const std::string set = "PRAGMA application_id = " + std::to_string(kApplicationId) +
                          "; PRAGMA user_version = " + std::to_string(kSchemaVersion);
  return db.exec(set.c_str());
}

}  // namespace

std::expected<Connection, std::string> open_for_viewing(const std::filesystem::path& file) {
  const auto empty = [&]() -> std::expected<Connection, std::string> {
    auto memory = Connection::open(":memory:", Connection::Mode::create);
    if (!memory) return memory;
    if (auto done = migrate(*memory, 0); !done) return std::unexpected(done.error());
    return memory;
  };
  if (!non_empty_file(file)) return empty();
  std::expected<std::int64_t, Refused> version = std::unexpected(Refused{Refusal::other, ""});
  std::expected<Connection, std::string> db = std::unexpected(std::string());
  for (const auto mode : {Connection::Mode::read_only, Connection::Mode::immutable}) {
    db = Connection::open(file, mode);
    if (!db) return std::unexpected(cannot_open_text(file, db.error()));
    sqlite3_busy_timeout(db->handle(), kBusyTimeoutMs);
    version = validate(*db, file, true);
    const bool unreadable_here = !version && version.error().kind == Refusal::other &&
                                 (says(version.error().text, SQLITE_READONLY) || says(version.error().text, SQLITE_CANTOPEN));
    if (!unreadable_here) break;
  }
  if (!version) {
    switch (version.error().kind) {
      case Refusal::damaged: return std::unexpected(damaged_view_text(file));
      case Refusal::other: return std::unexpected(cannot_open_text(file, version.error().text));
      default: return std::unexpected(version.error().text);
    }
  }
  if (*version == 0) return empty();
  return db;
}

std::expected<Connection, Refused> open_for_writing(const std::filesystem::path& file, std::chrono::milliseconds wait,
                                                    std::string_view not_done) {
  const auto other = [&](std::string text) { return std::unexpected(Refused{Refusal::other, std::move(text)}); };
  const auto write_failure = [&](const std::string& sqlite_text) { return other(write_failure_text(file, sqlite_text, not_done)); };
  std::error_code ec;
  if (file.has_parent_path()) {
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) {
      if (const auto why = unwritable(file)) return other(read_only_text(*why, not_done));
      return other("History is off: its folder " + file.parent_path().string() + " cannot be created (" + ec.message() +
                   "). Reads go on as usual.");
    }
  }
  const bool existed = non_empty_file(file);
  auto db = Connection::open(file, Connection::Mode::create);
  if (!db) return write_failure(db.error());
  sqlite3_busy_timeout(db->handle(), static_cast<int>(wait.count()));
  if (sqlite3_db_readonly(db->handle(), "main") == 1) {
    return other(read_only_text(unwritable(file).value_or(file.string() + " cannot be written"), not_done));
  }
  auto version = validate(*db, file, existed);
  if (!version) {
    if (version.error().kind == Refusal::other) return write_failure(version.error().text);
    return std::unexpected(std::move(version.error()));
  }

  // Set before the first table exists; a no-op afterwards. Forgetting a read then gives its pages
  // back to the file system, and secure_delete overwrites what was removed.
  if (auto set = db->exec("PRAGMA auto_vacuum = INCREMENTAL; PRAGMA secure_delete = ON; PRAGMA synchronous = NORMAL");
      !set) {
    return write_failure(set.error());
  }
  {
    // Two processes may save at once: readers never wait for the writer, writers queue.
    auto mode = db->prepare("PRAGMA journal_mode = WAL");
    if (!mode) return write_failure(mode.error());
    const bool wal = mode->step() && mode->text(0) == "wal";
    if (auto done = mode->finish(); !done) return write_failure(done.error());
    if (!wal) {
      return other("History is off: the history database " + file.string() +
                   " cannot be switched to write-ahead logging. Reads go on as usual.");
    }
  }
  // A log that an interrupted process left behind goes into the file now (SQLite has already read
  // it back); when another process is busy with the file this simply waits for a later turn.
  (void)db->exec("PRAGMA wal_checkpoint(PASSIVE)");
  if (*version < kSchemaVersion) {
    if (auto begun = db->exec("BEGIN IMMEDIATE"); !begun) return write_failure(begun.error());
    // Another process may have created or migrated the file meanwhile: look again under the lock.
    const auto current = db->value("PRAGMA user_version");
    auto done = current ? migrate(*db, *current) : std::unexpected(current.error());
    if (done) done = db->exec("COMMIT");
    if (!done) {
      (void)db->exec("ROLLBACK");
      return write_failure(done.error());
    }
  }
  return std::move(*db);
}

std::expected<DatabaseCheck, std::string> check_database(const std::filesystem::path& file) {
  constexpr std::string_view kNotDone = "no read can be kept";
  if (!non_empty_file(file)) {
    if (const auto why = unwritable(file)) return std::unexpected(read_only_text(*why, kNotDone));
    return DatabaseCheck{.absent = true};
  }
  // As a read would open it, short of creating, migrating or writing anything.
  auto db = Connection::open(file, Connection::Mode::write);
  if (!db) return std::unexpected(write_failure_text(file, db.error(), kNotDone));
  sqlite3_busy_timeout(db->handle(), kCheckBusyTimeoutMs);
  if (sqlite3_db_readonly(db->handle(), "main") == 1) {
    return std::unexpected(read_only_text(unwritable(file).value_or(file.string() + " cannot be written"), kNotDone));
  }
  auto version = validate(*db, file, true);
  if (!version) {
    switch (version.error().kind) {
      case Refusal::damaged: return std::unexpected(damaged_view_text(file));
      case Refusal::other: return std::unexpected(write_failure_text(file, version.error().text, kNotDone));
      default: return std::unexpected(version.error().text);
    }
  }
  // The lock a save takes, let go at once without writing.
  if (auto begun = db->exec("BEGIN IMMEDIATE"); !begun) return std::unexpected(write_failure_text(file, begun.error(), kNotDone));
  (void)db->exec("ROLLBACK");
  DatabaseCheck check{.absent = false, .schema = static_cast<int>(*version), .reads = 0};
  if (*version > 0) {
    auto reads = db->value("SELECT count(*) FROM reads");
    if (!reads) return std::unexpected(write_failure_text(file, reads.error(), kNotDone));
    check.reads = static_cast<std::uint64_t>(*reads);
  }
  return check;
}

}  // namespace quorvane::history
