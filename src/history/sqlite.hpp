#pragma once
// A thin owner of one SQLite connection and its prepared statements. Failures come back as text;
// nothing here throws.
#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace quorvane::history {

class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(Statement&& other) noexcept : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)) {}
  Statement& operator=(Statement&& other) noexcept {
    if (this != &other) {
      sqlite3_finalize(stmt_);
      db_ = other.db_;
      stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
  }

  Statement& bind(int at, std::int64_t value) {
    sqlite3_bind_int64(stmt_, at, value);
    return *this;
  }
  Statement& bind_null(int at) {
    sqlite3_bind_null(stmt_, at);
    return *this;
  }
  Statement& bind(int at, std::span<const std::uint8_t> blob) {
    sqlite3_bind_blob(stmt_, at, blob.data(), static_cast<int>(blob.size()), SQLITE_STATIC);
    return *this;
  }
  Statement& bind(int at, std::string_view text) {
    sqlite3_bind_text(stmt_, at, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    return *this;
  }

  // True while rows come; false at the end. A failure leaves the text in error().
  bool step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) failed_ = rc;
    return false;
  }
  // Runs a statement that returns no rows, then makes it ready for new bindings.
  std::expected<void, std::string> run() {
    step();
    return finish();
  }
  std::expected<void, std::string> finish() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    if (failed_ != SQLITE_OK) {
      failed_ = SQLITE_OK;
      return std::unexpected(std::string(sqlite3_errmsg(db_)));
    }
    return {};
  }

  std::int64_t int64(int column) const { return sqlite3_column_int64(stmt_, column); }
  bool is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
  std::span<const std::uint8_t> blob(int column) const {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
    return {data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))};
  }
  std::string_view text(int column) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return data ? std::string_view(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string_view();
  }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  int failed_ = SQLITE_OK;
};

class Connection {
 public:
  Connection() = default;
  ~Connection() { sqlite3_close_v2(db_); }
  Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}
  Connection& operator=(Connection&& other) noexcept {
    if (this != &other) {
      sqlite3_close_v2(db_);
      db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
  }

  enum class Mode {
    create,     // read and write, creating the file when absent
    write,      // read and write an existing file (SQLite falls back to reading when it cannot write)
    read_only,  // never creates the file nor writes to it
    immutable,  // read-only without locks or a shared-memory file: for a file nobody can change now
  };
  static std::expected<Connection, std::string> open(const std::filesystem::path& file, Mode mode) {
    Connection connection;
    int flags = mode == Mode::create ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                : mode == Mode::write ? SQLITE_OPEN_READWRITE
                                      : SQLITE_OPEN_READONLY;
    // SQLite takes UTF-8 file names on every platform.
    const auto u8 = file.generic_u8string();
    std::string name(reinterpret_cast<const char*>(u8.data()), u8.size());
    if (mode == Mode::immutable) {
      std::string uri = name.starts_with('/') || !file.is_absolute() ? "file:" : "file:/";
      for (const char c : name) {
        if (c == '%' || c == '?' || c == '#') {
          static constexpr char kHex[] = "0123456789ABCDEF";
          uri += '%';
          uri += kHex[static_cast<unsigned char>(c) >> 4];
          uri += kHex[static_cast<unsigned char>(c) & 0xF];
        } else {
          uri += c;
        }
      }
      name = uri + "?immutable=1";
      flags |= SQLITE_OPEN_URI;
    }
    const int rc = sqlite3_open_v2(name.c_str(), &connection.db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      std::string text = connection.db_ ? sqlite3_errmsg(connection.db_) : sqlite3_errstr(rc);
      return std::unexpected(std::move(text));
    }
    sqlite3_extended_result_codes(connection.db_, 1);
    return connection;
  }

  std::expected<Statement, std::string> prepare(std::string_view sql) const {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) !=
        SQLITE_OK) {
      return std::unexpected(std::string(sqlite3_errmsg(db_)));
    }
    return Statement(db_, stmt);
  }

  std::expected<void, std::string> exec(const char* sql) const {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
      std::string text = message ? message : sqlite3_errmsg(db_);
      sqlite3_free(message);
      return std::unexpected(std::move(text));
    }
    return {};
  }

  // The single integer a pragma or a one-value query answers; nothing when it fails.
  std::expected<std::int64_t, std::string> value(std::string_view sql) const {
    auto stmt = prepare(sql);
    if (!stmt) return std::unexpected(stmt.error());
    std::int64_t result = 0;
    if (stmt->step()) result = stmt->int64(0);
    if (auto done = stmt->finish(); !done) return std::unexpected(done.error());
    return result;
  }

  sqlite3* handle() const { return db_; }
  std::int64_t last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace quorvane::history
