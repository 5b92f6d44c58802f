/*
 * Keeps reads of players in SQLite so that a player who did not change between two reads of a save
 * line is stored once. A row in versions covers the reads from from_read up to, but not including,
 * until_read; a null until_read marks the version as current. Saving encodes the players, plans
 * against the current versions of a few recent lines and writes the cheapest fit in one
 * transaction. Rebuilding, comparing and following a player select versions by that range and
 * decode them with the year of the read concerned. Name lists are stored apart and referred to by
 * id, with a cache shared by encoding and decoding.
 */
#include "history/store.hpp"

#include <algorithm>
#include <ctime>
#include <unordered_map>
#include <utility>

#include "history/codec.hpp"
#include "history/diff_rank.hpp"
#include "history/file_health.hpp"
#include "history/save_plan.hpp"
#include "history/sqlite.hpp"

namespace quorvane::history {

// forget compares an error with this exact text to recognise a missing read, so both sides have to
// build it here.
std::string no_such_read_text(std::int64_t read_id) {
  return "There is no read " + std::to_string(read_id) + " in the history.";
}

// The state behind a Store: the connection, the file's path for messages, and the name lists known
// so far in both directions, id to list for decoding and list to id for encoding.
struct Store::Impl {
  Connection db;
  std::filesystem::path file;
  std::optional<std::string> notice;
  // Mutable because decode, called from const methods, fills it from the table when a record
  // refers to a list not yet held.
  mutable std::unordered_map<std::uint32_t, NameListPtr> lists_by_id;
  std::unordered_map<const reader::ByteMap::Names*, std::uint32_t> ids_by_list;  // lists seen in this process

  // A transaction that rolls back unless committed.
  class Transaction {
   public:
    explicit Transaction(const Connection& db) : db_(db) {}
    // An early return in a caller undoes its work through this. The callers declare the
    // transaction before their statements, so those are finalized first and cannot hold up the
    // rollback.
    ~Transaction() {
      if (open_) (void)db_.exec("ROLLBACK");
    }
    // BEGIN IMMEDIATE takes the write lock at once, so what a writer reads while planning cannot
    // be changed by another connection before it writes. A plain BEGIN gives a reader one
    // consistent view across its queries.
    std::expected<void, std::string> begin(bool write) {
      auto started = db_.exec(write ? "BEGIN IMMEDIATE" : "BEGIN");
      // A transaction that did not start must not be rolled back.
      open_ = started.has_value();
      return started;
    }
    std::expected<void, std::string> commit() {
      auto done = db_.exec("COMMIT");
      // A failed COMMIT, for instance on a busy file, can leave the transaction open; the flag
      // then stays set and the destructor rolls back.
      if (done) open_ = false;
      return done;
    }

   private:
    const Connection& db_;
    bool open_ = false;
  };

  // Gives the id under which a name list is stored, adding it when it is new. The pointer is
  // looked up first, which spares building and searching the text for every player that shares a
  // list; 0 stands for a null or empty list.
  std::expected<std::uint32_t, std::string> list_id(const NameListPtr& names) {
    if (!names || names->empty()) return 0u;
    if (const auto at = ids_by_list.find(names.get()); at != ids_by_list.end()) return at->second;
    // Each name is ended by a newline, so the names A and B become "A\nB\n". load_lists splits at
    // the same character, so the two have to change together.
    std::string joined;
    for (const auto& name : *names) {
      joined += name;
      joined += '\n';
    }
    auto find = db.prepare("SELECT id FROM name_lists WHERE names = ?");
    if (!find) return std::unexpected(find.error());
    // The text is bound without a copy, so joined has to stay alive and unchanged until the
    // statement has finished.
    find->bind(1, std::string_view(joined));
    std::int64_t id = 0;
    if (find->step()) id = find->int64(0);
    // step answers false both for no row and for a failure. Only finish tells them apart, and
    // without this check a failed search would go on to insert the list again.
    if (auto done = find->finish(); !done) return std::unexpected(done.error());
    if (id == 0) {
      auto insert = db.prepare("INSERT INTO name_lists(names) VALUES(?)");
      if (!insert) return std::unexpected(insert.error());
      if (auto done = insert->bind(1, std::string_view(joined)).run(); !done) return std::unexpected(done.error());
      id = db.last_insert_rowid();
    }
    // Lists live as long as the layout that made them, so holding the pointer as a key is safe only
    // while the list is also held here.
    lists_by_id.emplace(static_cast<std::uint32_t>(id), names);
    ids_by_list.emplace(names.get(), static_cast<std::uint32_t>(id));
    return static_cast<std::uint32_t>(id);
  }

  // Brings the lists of the table into memory, leaving those already held as they are, so pointers
  // handed out earlier stay valid.
  std::expected<void, std::string> load_lists() const {
    auto all = db.prepare("SELECT id, names FROM name_lists");
    if (!all) return std::unexpected(all.error());
    while (all->step()) {
      const auto id = static_cast<std::uint32_t>(all->int64(0));
      if (lists_by_id.contains(id)) continue;
      auto names = std::make_shared<reader::ByteMap::Names>();
      std::string_view text = all->text(1);
      // "A\nB\n" yields A, then B, and then nothing is left, so the last newline adds no empty
      // name. The text belongs to the current row, hence the copies made before the next step.
      while (!text.empty()) {
        const auto end = text.find('\n');
        names->emplace_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
      }
      lists_by_id.emplace(id, std::move(names));
    }
    return all->finish();
  }

  // Two kinds of failure come back: an error when the database could not be read, and an empty
  // optional when the bytes do not decode. Callers turn the second into their own message about
  // damage.
  std::expected<std::optional<reader::PlayerRecord>, std::string> decode(std::span<const std::uint8_t> bytes,
                                                                        std::uint32_t uid, std::uint32_t year) const {
    const auto lookup = [&](std::uint32_t id) -> NameListPtr {
      const auto at = lists_by_id.find(id);
      return at == lists_by_id.end() ? nullptr : at->second;
    };
    auto record = decode_record(bytes, uid, year, lookup);
    // The first failure may only mean that a list is not in memory, for example after the store
    // was just opened. The table is loaded and the record tried once more; a second failure is
    // final.
    if (!record) {
      if (auto loaded = load_lists(); !loaded) return std::unexpected(loaded.error());
      record = decode_record(bytes, uid, year, lookup);
    }
    return record;
  }

  // An unknown id is not an error here but an empty optional, so that callers can tell a read that
  // does not exist from a query that failed.
  std::expected<std::optional<ReadInfo>, std::string> read_info(std::int64_t id) const {
    auto stmt = db.prepare("SELECT id, taken_at, save_key, year, count FROM reads WHERE id = ?");
    if (!stmt) return std::unexpected(stmt.error());
    stmt->bind(1, id);
    std::optional<ReadInfo> info;
    if (stmt->step()) {
      info = ReadInfo{stmt->int64(0), stmt->int64(1), stmt->int64(2), static_cast<std::uint32_t>(stmt->int64(3)),
                      static_cast<std::uint64_t>(stmt->int64(4))};
    }
    if (auto done = stmt->finish(); !done) return std::unexpected(done.error());
    return info;
  }

  // The record indexes of read_id that differ from those of its players' versions (none in files
  // written before they were kept).
  std::expected<std::vector<IndexMove>, std::string> moves(std::int64_t read_id) const {
    const auto schema = db.value("PRAGMA user_version");
    if (!schema) return std::unexpected(schema.error());
    // Viewing does not migrate a file, so an older schema can arrive here. It has no moved column,
    // and preparing the query below would fail.
    if (*schema < 2) return std::vector<IndexMove>{};
    auto stmt = db.prepare("SELECT moved FROM reads WHERE id = ?");
    if (!stmt) return std::unexpected(stmt.error());
    stmt->bind(1, read_id);
    // Starts as an empty list, which is also the answer for a null column. Only decode_moves can
    // make the optional empty, and that means the stored bytes are damaged.
    std::optional<std::vector<IndexMove>> moves = std::vector<IndexMove>{};
    if (stmt->step() && !stmt->is_null(0)) moves = decode_moves(stmt->blob(0));
    if (auto done = stmt->finish(); !done) return std::unexpected(done.error());
    if (!moves) return std::unexpected("The stored indexes of read " + std::to_string(read_id) + " are damaged.");
    return std::move(*moves);
  }

  // The versions present in one read, or (read_id 0) the open versions of a line, by uid
  // ascending (the order of the table's key), read in place without copying.
  class Versions {
   public:
    // Selects by the half-open range: a version from read 3 until read 7 is present in reads 3 to
    // 6 of its line and absent from 7. The first row is fetched before returning, so a caller
    // tests done before using the accessors.
    static std::expected<Versions, std::string> of(const Connection& db, std::int64_t save_key, std::int64_t read_id) {
      auto stmt = read_id == 0 ? db.prepare("SELECT uid, from_read, data FROM versions "
                                            "WHERE save_key = ? AND until_read IS NULL ORDER BY uid")
                               : db.prepare("SELECT uid, from_read, data FROM versions WHERE save_key = ? "
                                            "AND from_read <= ?2 AND (until_read IS NULL OR until_read > ?2) ORDER BY uid");
      if (!stmt) return std::unexpected(stmt.error());
      stmt->bind(1, save_key);
      if (read_id != 0) stmt->bind(2, read_id);
      Versions versions(std::move(*stmt));
      versions.advance();
      return versions;
    }
    bool done() const { return done_; }
    // A failure ends the walk just as the last row does. Callers therefore have to call finish
    // before they rely on what they gathered.
    void advance() { done_ = !stmt_.step(); }
    std::uint32_t uid() const { return static_cast<std::uint32_t>(stmt_.int64(0)); }
    std::int64_t from() const { return stmt_.int64(1); }
    // Points into the current row and is valid only until the next advance or finish.
    std::span<const std::uint8_t> data() const { return stmt_.blob(2); }
    // At the end: whether the walk stopped for a failure.
    std::expected<void, std::string> finish() { return stmt_.finish(); }

   private:
    explicit Versions(Statement stmt) : stmt_(std::move(stmt)) {}
    Statement stmt_;
    bool done_ = true;
  };
};

// The constructor, the moves and the destructor are defined here because the unique_ptr needs the
// complete Impl to delete it.
Store::Store(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Store::Store(Store&&) noexcept = default;
Store& Store::operator=(Store&&) noexcept = default;
Store::~Store() = default;

// Viewing returns before anything that could create, migrate or move a file. The writing modes
// move a damaged file aside and then try again once under the same name; if that fails too, its
// text is the answer.
std::expected<Store, std::string> Store::open(const std::filesystem::path& file, Access access, std::chrono::milliseconds wait) {
  auto impl = std::make_unique<Impl>();
  impl->file = file;
  if (access == Access::view) {
    auto db = open_for_viewing(file);
    if (!db) return std::unexpected(std::move(db.error()));
    impl->db = std::move(*db);
    return Store(std::move(impl));
  }
  const std::string_view not_done = not_done_text(access);
  auto db = open_for_writing(file, wait, not_done);
  if (!db && db.error().kind == Refusal::damaged) {
    // Never written to, never deleted: the damaged file keeps its name's stem and gets the date.
    db = std::unexpected(Refused{Refusal::other, ""});
    const auto aside = set_aside(file, std::time(nullptr));
    if (!aside) {
      return std::unexpected(off_text(file, std::string(kDamagedWhy) + " and cannot be moved aside (" + aside.error() + ")",
                                      "move it elsewhere to start a new history."));
    }
    // Kept for the caller to show, since opening succeeds and the user would otherwise not learn
    // why the history is empty.
    impl->notice = "The history database " + file.string() + " " + std::string(kDamagedWhy) + ": it was moved aside to " +
                   aside->string() + " and a new history started.";
    db = open_for_writing(file, wait, not_done);
  }
  if (!db) return std::unexpected(std::move(db.error().text));
  impl->db = std::move(*db);
  return Store(std::move(impl));
}

// The reference points into the store's own state and must not outlive the store.
const std::optional<std::string>& Store::notice() const { return impl_->notice; }

// save_read reports bare failure texts; this wraps them into the message that names the file and
// says what was not kept.
std::expected<std::optional<ReadInfo>, std::string> Store::save(std::span<const reader::PlayerRecord> players,
                                                                 std::int64_t taken_at) {
  auto saved = save_read(players, taken_at);
  if (!saved) return std::unexpected(write_failure_text(impl_->file, saved.error(), not_done_text(Access::keep)));
  return saved;
}

// Works in this order inside one write transaction: encode the players, pick the candidate lines,
// plan a save into each, insert the read, then end and add versions. The read comes before the
// versions because its id is the boundary written to them. Any failure on the way leaves the file
// as it was.
std::expected<std::optional<ReadInfo>, std::string> Store::save_read(std::span<const reader::PlayerRecord> players,
                                                                      std::int64_t taken_at) {
  auto& db = impl_->db;
  // An empty read writes nothing and returns no ReadInfo, which is not an error.
  if (players.empty()) return std::optional<ReadInfo>();
  const std::uint32_t year = year_of(players);

  // Begun before the name lists are looked up, since list_id may insert rows that belong to this
  // save.
  Impl::Transaction tx(db);
  if (auto begun = tx.begin(true); !begun) return std::unexpected(begun.error());

  // Encode every player first; the uid set decides the save line.
  struct Span {
    std::size_t offset, length;
  };
  std::vector<Span> spans;
  spans.reserve(players.size());
  std::vector<std::uint8_t> bytes;
  bytes.reserve(players.size() * 128);
  std::vector<std::uint8_t> one;
  for (const auto& p : players) {
    const auto attrs = impl_->list_id(p.attrs.names());
    const auto hidden = impl_->list_id(p.hidden.names());
    if (!attrs) return std::unexpected(attrs.error());
    if (!hidden) return std::unexpected(hidden.error());
    encode_record(p, {*attrs, *hidden}, year, one);
    spans.push_back({bytes.size(), one.size()});
    bytes.insert(bytes.end(), one.begin(), one.end());
  }
  // Views into the buffer are taken only now that it has its final size. From here until the last
  // insert bytes must not change, as the plans and the bound blobs read from it.
  std::vector<EncodedPlayer> encoded;
  encoded.reserve(players.size());
  for (std::size_t i = 0; i < players.size(); ++i) {
    encoded.push_back({players[i].uid, players[i].index, {bytes.data() + spans[i].offset, spans[i].length}});
  }
  order_by_uid(encoded);

  // Candidate lines: most recently used first, newest read's year not later than this one's.
  auto candidates = db.prepare(
      "SELECT r.save_key, r.year FROM reads r JOIN (SELECT save_key, max(id) AS last FROM reads GROUP BY save_key) l "
      "ON r.id = l.last ORDER BY r.id DESC LIMIT ?");
  if (!candidates) return std::unexpected(candidates.error());
  // The limit counts lines before the year check below, so a line ruled out by its year still
  // takes one of the places.
  candidates->bind(1, static_cast<std::int64_t>(kSaveLineCandidates));
  std::vector<std::int64_t> lines;
  while (candidates->step()) {
    if (may_follow(static_cast<std::uint32_t>(candidates->int64(1)), year)) lines.push_back(candidates->int64(0));
  }
  if (auto done = candidates->finish(); !done) return std::unexpected(done.error());

  // One walk per candidate line through its current versions: what saving into it would take.
  std::vector<SavePlan> plans;
  for (const auto line : lines) {
    LinePlanner planner(line, encoded);
    auto current = Impl::Versions::of(db, line, 0);
    if (!current) return std::unexpected(current.error());
    // The planner merges, so it depends on the rows coming by ascending uid, the same order
    // order_by_uid gave the read.
    for (; !current->done(); current->advance()) planner.version(current->uid(), current->from(), current->data());
    if (auto done = current->finish(); !done) return std::unexpected(done.error());
    plans.push_back(std::move(planner).finish());
  }
  // The plan's store entries are positions in encoded as sorted; reordering it after this would
  // store the wrong players.
  SavePlan best = choose_plan(std::move(plans), encoded.size());
  std::int64_t save_key = best.save_key;

  auto insert_read = db.prepare("INSERT INTO reads(taken_at, save_key, year, count, moved) VALUES(?, ?, ?, ?, ?)");
  if (!insert_read) return std::unexpected(insert_read.error());
  // A new line takes its key from the read that starts it: unique, and never reused.
  insert_read->bind(1, taken_at).bind(2, save_key).bind(3, std::int64_t{year}).bind(4, static_cast<std::int64_t>(encoded.size()));
  // Also bound without a copy, so it has to outlive the run below. No moves are written as null,
  // which is what moves reads back as an empty list.
  std::vector<std::uint8_t> moved;
  encode_moves(best.moved, moved);
  if (moved.empty()) insert_read->bind_null(5);
  else insert_read->bind(5, std::span<const std::uint8_t>(moved));
  if (auto done = insert_read->run(); !done) return std::unexpected(done.error());
  const std::int64_t read_id = db.last_insert_rowid();
  if (save_key == 0) {
    save_key = read_id;
    auto set_key = db.prepare("UPDATE reads SET save_key = ?1 WHERE id = ?1");
    if (!set_key) return std::unexpected(set_key.error());
    if (auto done = set_key->bind(1, read_id).run(); !done) return std::unexpected(done.error());
  }

  auto insert = db.prepare("INSERT INTO versions(save_key, uid, from_read, until_read, data) VALUES(?, ?, ?, NULL, ?)");
  // from_read is part of the condition because a line can hold several versions of one player, and
  // the ended ones must keep their own until_read.
  auto close = db.prepare("UPDATE versions SET until_read = ? WHERE save_key = ? AND uid = ? AND from_read = ?");
  if (!insert) return std::unexpected(insert.error());
  if (!close) return std::unexpected(close.error());
  // The old version ends at the very id at which the new one starts. A player stored at read 3 and
  // changed at read 5 has the ranges 3 to 5 and 5 to open, without gap or overlap.
  for (const auto& [uid, from] : best.close) {
    if (auto done = close->bind(1, read_id).bind(2, save_key).bind(3, std::int64_t{uid}).bind(4, from).run(); !done) {
      return std::unexpected(done.error());
    }
  }
  for (const auto i : best.store) {
    const auto& e = encoded[i];
    if (auto done = insert->bind(1, save_key).bind(2, std::int64_t{e.uid}).bind(3, read_id).bind(4, e.data).run(); !done) {
      return std::unexpected(done.error());
    }
  }
  if (auto done = tx.commit(); !done) return std::unexpected(done.error());
  // The count is taken from encoded, so a repeated uid counts once, as in the stored row.
  return std::optional<ReadInfo>(ReadInfo{read_id, taken_at, save_key, year, encoded.size()});
}

// Newest first by id, not by taken_at, which is whatever time the caller gave.
std::expected<std::vector<ReadInfo>, std::string> Store::list() const {
  auto stmt = impl_->db.prepare("SELECT id, taken_at, save_key, year, count FROM reads ORDER BY id DESC");
  if (!stmt) return std::unexpected(stmt.error());
  std::vector<ReadInfo> reads;
  while (stmt->step()) {
    reads.push_back({stmt->int64(0), stmt->int64(1), stmt->int64(2), static_cast<std::uint32_t>(stmt->int64(3)),
                     static_cast<std::uint64_t>(stmt->int64(4))});
  }
  if (auto done = stmt->finish(); !done) return std::unexpected(done.error());
  return reads;
}

// Selects the versions covering the read, decodes them, puts back the indexes that had moved and
// sorts by index. One record that does not decode fails the whole read, so a caller does not get a
// list with players silently left out.
std::expected<std::vector<reader::PlayerRecord>, std::string> Store::rebuild(std::int64_t read_id) const {
  // Holds one view of the file for the read's row, its versions and its moves, even if another
  // process saves or forgets meanwhile.
  Impl::Transaction tx(impl_->db);
  if (auto begun = tx.begin(false); !begun) return std::unexpected(begun.error());
  const auto info = impl_->read_info(read_id);
  if (!info) return std::unexpected(info.error());
  if (!*info) return std::unexpected(no_such_read_text(read_id));
  auto rows = Impl::Versions::of(impl_->db, (*info)->save_key, read_id);
  if (!rows) return std::unexpected(rows.error());
  std::vector<reader::PlayerRecord> players;
  players.reserve((*info)->count);
  for (; !rows->done(); rows->advance()) {
    auto record = impl_->decode(rows->data(), rows->uid(), (*info)->year);
    if (!record) return std::unexpected(record.error());
    if (!*record) return std::unexpected("A stored player of read " + std::to_string(read_id) + " is damaged.");
    players.push_back(std::move(**record));
  }
  if (auto done = rows->finish(); !done) return std::unexpected(done.error());
  // The indexes that moved without the player changing, in uid order as the players are.
  const auto moves = impl_->moves(read_id);
  if (!moves) return std::unexpected(moves.error());
  // The search resumes where the last move was found instead of at the beginning. That works only
  // while players are still in uid order, so the sort by index has to come after this loop.
  auto player = players.begin();
  for (const auto& move : *moves) {
    player = std::lower_bound(player, players.end(), move.uid, [](const auto& p, std::uint32_t uid) { return p.uid < uid; });
    if (player != players.end() && player->uid == move.uid) player->index = move.index;
  }
  // The uid settles equal indexes, so the order is the same each time.
  std::sort(players.begin(), players.end(), [](const auto& a, const auto& b) {
    return a.index != b.index ? a.index < b.index : a.uid < b.uid;
  });
  return players;
}

// A read that does not exist is the caller's mistake and keeps its plain text; other failures are
// wrapped as failed writes to the file.
std::expected<void, std::string> Store::forget(std::int64_t read_id) {
  auto forgotten = forget_read(read_id);
  if (!forgotten && forgotten.error() != no_such_read_text(read_id)) {
    return std::unexpected(write_failure_text(impl_->file, forgotten.error(), not_done_text(Access::forget)));
  }
  return forgotten;
}

// Removes the read, then the versions no remaining read falls into, and reopens ended versions if
// the read was its line's newest. A surviving version may keep a from_read that names a forgotten
// read; the range comparisons still hold.
std::expected<void, std::string> Store::forget_read(std::int64_t read_id) {
  auto& db = impl_->db;
  Impl::Transaction tx(db);
  if (auto begun = tx.begin(true); !begun) return std::unexpected(begun.error());
  const auto info = impl_->read_info(read_id);
  if (!info) return std::unexpected(info.error());
  if (!*info) return std::unexpected(no_such_read_text(read_id));
  const auto line = (*info)->save_key;

  auto remove = db.prepare("DELETE FROM reads WHERE id = ?");
  auto orphans = db.prepare(
      "DELETE FROM versions WHERE save_key = ?1 AND NOT EXISTS (SELECT 1 FROM reads r WHERE r.save_key = ?1 "
      "AND r.id >= versions.from_read AND (versions.until_read IS NULL OR r.id < versions.until_read))");
  auto later = db.prepare("SELECT count(*) FROM reads WHERE save_key = ? AND id > ?");
  auto reopen = db.prepare("UPDATE versions SET until_read = NULL WHERE save_key = ? AND until_read = ?");
  if (!remove || !orphans || !later || !reopen) return std::unexpected(std::string(sqlite3_errmsg(db.handle())));
  // The read has to go first, because the next statement asks which reads remain. With reads 3, 5
  // and 7, forgetting 5 removes a version from 5 until 7, while one from 3 until 5 stays.
  if (auto done = remove->bind(1, read_id).run(); !done) return done;
  if (auto done = orphans->bind(1, line).run(); !done) return done;
  later->bind(1, line).bind(2, read_id);
  // Asked after the delete, though the condition id > read_id would give the same count before it.
  const bool was_newest = later->step() && later->int64(0) == 0;
  if (auto done = later->finish(); !done) return done;
  // The line's newest read is now an earlier one: what ended at the forgotten read is current again,
  // so the next read is compared with the state it would have been compared with.
  if (was_newest) {
    // With reads 3 and 5 and a player changed at 5, forgetting 5 has already removed the version
    // from 5; clearing until_read makes the one from 3 current again.
    if (auto done = reopen->bind(1, line).bind(2, read_id).run(); !done) return done;
  }
  // Once this succeeds the read is forgotten. The vacuum that follows can only give back free
  // pages, so its result is ignored.
  if (auto done = tx.commit(); !done) return done;
  (void)db.exec("PRAGMA incremental_vacuum");
  return {};
}

// Walks both reads by uid side by side, so one pass sorts players into left, appeared and present
// in both. The reads may belong to different lines or be given in either order; from is treated as
// the earlier state.
std::expected<Diff, std::string> Store::diff(std::int64_t from, std::int64_t to, std::size_t top) const {
  Impl::Transaction tx(impl_->db);
  if (auto begun = tx.begin(false); !begun) return std::unexpected(begun.error());
  const auto a = impl_->read_info(from);
  const auto b = impl_->read_info(to);
  if (!a) return std::unexpected(a.error());
  if (!b) return std::unexpected(b.error());
  if (!*a) return std::unexpected(no_such_read_text(from));
  if (!*b) return std::unexpected(no_such_read_text(to));
  auto before = Impl::Versions::of(impl_->db, (*a)->save_key, from);
  auto after = Impl::Versions::of(impl_->db, (*b)->save_key, to);
  if (!before) return std::unexpected(before.error());
  if (!after) return std::unexpected(after.error());
  // A version belongs to one line, so only reads of the same line can share one.
  const bool same_line = (*a)->save_key == (*b)->save_key;

  Diff diff{from, to, {}, {}, {}};
  // Folds the two failures of Impl::decode into one error, as a player that cannot be decoded must
  // stop the comparison.
  const auto decode = [&](const Impl::Versions& rows, std::uint32_t year) -> std::expected<reader::PlayerRecord, std::string> {
    auto record = impl_->decode(rows.data(), rows.uid(), year);
    if (!record) return std::unexpected(record.error());
    if (!*record) return std::unexpected(std::string("A stored player of the history is damaged."));
    return std::move(**record);
  };
  while (!before->done() || !after->done()) {
    // With uids 1, 2, 4 before and 2, 3 after: 1 left, 2 is in both, 3 appeared and, with the
    // second walk done, 4 left.
    if (after->done() || (!before->done() && before->uid() < after->uid())) {
      auto then = decode(*before, (*a)->year);
      if (!then) return std::unexpected(then.error());
      diff.left.push_back(summary_of(*then));
      before->advance();
    } else if (before->done() || after->uid() < before->uid()) {
      auto now = decode(*after, (*b)->year);
      if (!now) return std::unexpected(now.error());
      diff.appeared.push_back(summary_of(*now));
      after->advance();
    } else {
      // One stored version in both reads: nothing changed, nothing to decode.
      if (!same_line || before->from() != after->from()) {
        auto then = decode(*before, (*a)->year);
        auto now = decode(*after, (*b)->year);
        if (!then) return std::unexpected(then.error());
        if (!now) return std::unexpected(now.error());
        // compare may answer with nothing, and the player is then not listed as changed.
        if (auto changed = compare(*then, *now)) diff.changed.push_back(std::move(*changed));
      }
      before->advance();
      after->advance();
    }
  }
  // A walk that broke off looks finished, and the players after that point would seem to have left
  // or appeared. Both walks are checked before the result is used.
  if (auto done = before->finish(); !done) return std::unexpected(done.error());
  if (auto done = after->finish(); !done) return std::unexpected(done.error());

  rank(diff, top);
  return diff;
}

// Follows one player through the reads of one line, giving a point for each read that holds him. A
// given save_key is used unchecked, so an unknown line gives no points rather than an error.
std::expected<Series, std::string> Store::series(std::uint32_t uid, std::optional<std::int64_t> save_key) const {
  auto& db = impl_->db;
  Impl::Transaction tx(db);
  if (auto begun = tx.begin(false); !begun) return std::unexpected(begun.error());
  Series series{uid, 0, {}};
  if (save_key) {
    series.save_key = *save_key;
  } else {
    // The most recently read line that holds any version of the player: one key probe per line.
    auto newest = db.prepare(
        "SELECT l.save_key FROM (SELECT save_key, max(id) AS last FROM reads GROUP BY save_key) l "
        "WHERE EXISTS (SELECT 1 FROM versions v WHERE v.save_key = l.save_key AND v.uid = ?) ORDER BY l.last DESC LIMIT 1");
    if (!newest) return std::unexpected(newest.error());
    newest->bind(1, std::int64_t{uid});
    if (newest->step()) series.save_key = newest->int64(0);
    if (auto done = newest->finish(); !done) return std::unexpected(done.error());
    // No line holds the player, which is answered with an empty series; 0 is free for this because
    // a line's key is a read id.
    if (series.save_key == 0) return series;
  }
  auto versions = db.prepare("SELECT from_read, until_read, data FROM versions WHERE save_key = ? AND uid = ? ORDER BY from_read");
  auto reads = db.prepare("SELECT id, taken_at, year FROM reads WHERE save_key = ? ORDER BY id");
  if (!versions) return std::unexpected(versions.error());
  if (!reads) return std::unexpected(reads.error());
  // Holds its own copy of the data, because a blob from SQLite lasts only until the next step.
  struct Version {
    std::int64_t from, until;
    std::vector<std::uint8_t> data;
  };
  std::vector<Version> found;
  versions->bind(1, series.save_key).bind(2, std::int64_t{uid});
  while (versions->step()) {
    const auto data = versions->blob(2);
    // An open version gets the largest id as its end, so the range test below needs no special
    // case.
    found.push_back({versions->int64(0), versions->is_null(1) ? INT64_MAX : versions->int64(1), {data.begin(), data.end()}});
  }
  if (auto done = versions->finish(); !done) return std::unexpected(done.error());
  reads->bind(1, series.save_key);
  while (reads->step()) {
    const auto id = reads->int64(0);
    // With versions from 3 until 7 and from 9 on, reads 3 and 5 find the first, 7 finds none and
    // is skipped, and 9 finds the second.
    const auto at = std::find_if(found.begin(), found.end(), [&](const Version& v) { return v.from <= id && id < v.until; });
    if (at == found.end()) continue;
    // One stored version can serve several reads, so it is decoded afresh for each with that
    // read's year.
    auto record = impl_->decode(at->data, uid, static_cast<std::uint32_t>(reads->int64(2)));
    if (!record) return std::unexpected(record.error());
    if (!*record) return std::unexpected("A stored player of the history is damaged.");
    series.points.push_back({id, reads->int64(1), std::move(**record)});
  }
  if (auto done = reads->finish(); !done) return std::unexpected(done.error());
  return series;
}

}  // namespace quorvane::history
