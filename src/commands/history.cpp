/*
 * Answers history queries as JSON text and keeps or forgets single reads, with no store held open
 * between calls. run_history_command() does its work on the calling thread; history_commands()
 * wraps it so that the delivering thread only checks the name and posts, and a pool thread settles
 * the responder. Queries open the store for viewing, while record_read() and forget_read() ask for
 * their own kind of access. Failures travel back as text, except in record_read(), which logs them
 * and returns.
 */
#include "commands/history.hpp"

#include <atomic>
#include <boost/asio/post.hpp>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <limits>
#include <nlohmann/json.hpp>

#include "base/log.hpp"
#include "history/data_folder.hpp"
#include "history/store.hpp"
#include "history/wire.hpp"

namespace quorvane::commands {

namespace {

// How long a save waits for another process's: QUORVANE_HISTORY_WAIT_MS when set (tests), else the
// store's own time.
std::chrono::milliseconds save_wait() {
  if (const char* text = std::getenv("QUORVANE_HISTORY_WAIT_MS"); text && *text) {
    char* end = nullptr;
    const auto ms = std::strtol(text, &end, 10);
    // The whole text must be a non-negative number: “250” gives 250 ms, while “250ms” and “-1”
    // fall through to the store's own time.
    if (*end == '\0' && ms >= 0) return std::chrono::milliseconds(ms);
  }
  return history::kSaveWait;
}

std::expected<history::Store, std::string> open_store(const std::optional<std::filesystem::path>& file,
                                                      history::Access access) {
  const auto path = file ? file : history::history_file();
  if (!path) return std::unexpected(std::string(history::kNoDataFolderText));
  return history::Store::open(*path, access, save_wait());
}

// A whole non-negative number from the arguments, or nothing.
std::optional<std::int64_t> whole(const nlohmann::json& args, const char* key) {
  const auto at = args.find(key);
  if (at == args.end()) return std::nullopt;
  if (at->is_number_unsigned()) {
    const auto v = at->get<std::uint64_t>();
    if (v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return static_cast<std::int64_t>(v);
  }
  // Also reached by unsigned values too large for the first test: 9223372036854775808 turns
  // negative in the conversion and is refused here. Fractions and numbers in quotes are not
  // integers and give nothing.
  if (at->is_number_integer() && at->get<std::int64_t>() >= 0) return at->get<std::int64_t>();
  return std::nullopt;
}

bool is_history_command(std::string_view command) noexcept {
  return command == kHistoryList || command == kHistoryDiff || command == kHistoryPlayer;
}

}  // namespace

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::expected<std::string, std::string> run_history_command(std::string_view command, std::string_view args_json,
                                                            const std::optional<std::filesystem::path>& file) {
  // Parsing with exceptions off marks malformed text as discarded. It then counts as no arguments,
  // so a list still works and the other commands report what they lack.
  auto args = nlohmann::json::parse(args_json.empty() ? std::string_view("{}") : args_json, nullptr, false);
  if (args.is_discarded() || !args.is_object()) args = nlohmann::json::object();

  if (command == kHistoryList) {
    auto store = open_store(file, history::Access::view);
    if (!store) return std::unexpected(store.error());
    auto reads = store->list();
    if (!reads) return std::unexpected("The history cannot be read: " + reads.error());
    return history::list_json(*reads);
  }
  if (command == kHistoryDiff) {
    const auto from = whole(args, "from");
    const auto to = whole(args, "to");
    // Checked before the store is opened, so a request without usable ids touches no file.
    if (!from || !to) return std::unexpected(std::string("history_diff needs the ids of two reads: from and to."));
    const auto top = whole(args, "top").value_or(0);
    auto store = open_store(file, history::Access::view);
    if (!store) return std::unexpected(store.error());
    auto diff = store->diff(*from, *to, static_cast<std::size_t>(top));
    if (!diff) return std::unexpected(diff.error());
    return history::diff_json(*diff);
  }
  if (command == kHistoryPlayer) {
    const auto uid = whole(args, "uid");
    // The range is checked before the cast below: 4294967296 would otherwise wrap to 0 and ask for
    // a different player.
    if (!uid || *uid > std::numeric_limits<std::uint32_t>::max()) {
      return std::unexpected(std::string("history_player needs a player's uid."));
    }
    auto store = open_store(file, history::Access::view);
    if (!store) return std::unexpected(store.error());
    // An unusable saveKey is treated like an absent one, not refused.
    auto series = store->series(static_cast<std::uint32_t>(*uid), whole(args, "saveKey"));
    if (!series) return std::unexpected(series.error());
    return history::series_json(*series);
  }
  return std::unexpected("Unknown history command: " + std::string(command));
}

// The handler keeps a reference to the pool, so the pool must outlive it. The name is checked
// before the responder is moved, which leaves it untouched when the answer is false. The command
// and arguments are copied into the task because the views may not outlast this call.
HistoryCommandHandler history_commands(boost::asio::thread_pool& pool) {
  return [&pool](std::string_view command, std::string_view args_json, protocol::ResponderPtr responder) {
    if (!is_history_command(command)) return false;
    // The database may be busy with another process's save for a moment: never on the thread
    // that delivers commands.
    boost::asio::post(pool, [command = std::string(command), args = std::string(args_json), responder = std::move(responder)] {
      std::expected<std::string, std::string> result;
      // An exception leaving the task would escape into the pool's thread and leave the request
      // unanswered, so it becomes a rejection.
      try {
        result = run_history_command(command, args);
      } catch (const std::exception& error) {
        result = std::unexpected(std::string("The history could not be read: ") + error.what());
      }
      if (result) {
        responder->resolve(std::move(*result));
      } else {
        responder->reject(std::move(result.error()));
      }
    });
    return true;
  };
}

std::expected<void, std::string> forget_read(std::int64_t read_id, const std::optional<std::filesystem::path>& file) {
  // Nothing to forget in a history that is not there; looking for it creates nothing.
  if (const auto path = file ? file : history::history_file(); path) {
    // With an error_code, exists() returns false on a failed lookup instead of throwing, so that
    // case is answered like a missing file.
    if (std::error_code ec; !std::filesystem::exists(*path, ec)) return std::unexpected(history::no_such_read_text(read_id));
  }
  auto store = open_store(file, history::Access::forget);
  if (!store) return std::unexpected(store.error());
  if (const auto& notice = store->notice()) base::log_warn(*notice);
  return store->forget(read_id);
}

void record_read(std::span<const reader::PlayerRecord> players, const std::optional<std::filesystem::path>& file) noexcept {
  // History off (a file of another program or a newer version, no folder) is said once per process;
  // what passes (busy, disk full, read-only) each time a read is not kept.
  static std::atomic<bool> reported_off{false};
  try {
    auto store = open_store(file, history::Access::keep);
    if (!store) {
      // exchange() runs only for texts with this prefix: the first one finds false and is logged,
      // later ones find true and stay silent. Other failures are logged each time. The test relies
      // on the store's wording, so the two must change together.
      if (!store.error().starts_with("History is off") || !reported_off.exchange(true)) base::log_warn(store.error());
      return;
    }
    if (const auto& notice = store->notice()) base::log_warn(*notice);
    if (auto saved = store->save(players, now_ms()); !saved) base::log_warn(saved.error());
  } catch (const std::exception& error) {
    base::log_warn(std::string("This read was not kept in the history: ") + error.what());
  } catch (...) {
    // The function is noexcept, so anything thrown past these handlers would end the process.
    base::log_warn("This read was not kept in the history.");
  }
}

}  // namespace quorvane::commands
