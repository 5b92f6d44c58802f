#include "protocol/wire.hpp"

#include <array>
#include <charconv>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "reader/memory_hints.hpp"
#include "reader/text.hpp"

namespace quorvane::protocol {
namespace {

// Bytes of the UTF-8 text that can be copied without a second look.
constexpr std::array<bool, 256> kPlain = [] {
  std::array<bool, 256> plain{};
  for (unsigned c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
  return plain;
}();

// True when none of the eight bytes of word needs a second look: all are in 0x20…0x7F and none is
// a quotation mark or a backslash. Lets the common run of plain text go eight bytes at a time.
constexpr bool plain_word(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighs = 0x8080808080808080;
  const auto has_zero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  const std::uint64_t special = (word & kHighs) | ((word - 0x20 * kOnes) & ~word & kHighs) |
                                has_zero(word ^ ('"' * kOnes)) | has_zero(word ^ ('\\' * kOnes));
  return special == 0;
}

// The widest any input byte can become: \u00xx.
constexpr std::size_t kEscapeWidth = 6;
constexpr std::size_t kMaxDigits = 20;  // an unsigned 64-bit number; a signed 16-bit one is shorter

std::size_t string_bound(std::string_view text) { return text.size() * kEscapeWidth + 2; }

// Every name of a shared list as a JSON key with its colon ("Name":), made once per list. All
// records of a read share the same two lists, so keys are escaped once per read instead of once
// per record. Holding the list keeps its address from being taken by another list.
struct QuotedKeys {
  // Keys up to this long sit in fixed slots that are copied whole (a constant-size copy compiles to
  // two moves; a general one is a library call per key). The writer's bound leaves room for it.
  static constexpr std::size_t kSlot = 32;
  struct Key {
    std::array<char, kSlot> slot{};
    std::string text;  // the key itself; slot holds it too when it fits
  };
  std::shared_ptr<const reader::ByteMap::Names> names;
  std::vector<Key> keys;
  std::size_t bytes = 0;  // their total length
};

const QuotedKeys& quoted_keys(const reader::ByteMap& map) {
  thread_local std::array<QuotedKeys, 4> cache;
  thread_local std::size_t next = 0;
  for (const auto& entry : cache) {
    if (entry.names != nullptr && entry.names == map.names()) return entry;
  }
  QuotedKeys& slot = cache[next++ % cache.size()];
  slot = {map.names(), {}, 0};
  if (slot.names != nullptr) {
    for (const auto& name : *slot.names) {
      QuotedKeys::Key key;
      append_json_string(key.text, name);
      key.text += ':';
      if (key.text.size() <= QuotedKeys::kSlot) std::copy(key.text.begin(), key.text.end(), key.slot.begin());
      slot.bytes += key.text.size();
      slot.keys.push_back(std::move(key));
    }
  }
  return slot;
}

std::size_t map_bound(const reader::ByteMap& map) {
  // Braces; three digits and a comma each; room for the last whole-slot copy to run over.
  return 2 + quoted_keys(map).bytes + 4 * map.size() + QuotedKeys::kSlot;
}

// Everything of a record except its texts and maps, numbers at their widest: comfortably below.
constexpr std::size_t kRecordFixedBound = 512;

std::size_t record_bound(const reader::PlayerRecord& r) {
  return kRecordFixedBound + map_bound(r.attrs) + map_bound(r.hidden) + (r.name ? string_bound(*r.name) : 4);
}

// Writes into space reserved beforehand; the bounds above guarantee that it fits.
class Cursor {
 public:
  explicit Cursor(char* at) : at_(at) {}
  char* at() const { return at_; }

  void put(char c) { *at_++ = c; }
  template <std::size_t N>
  void literal(const char (&text)[N]) {
    std::memcpy(at_, text, N - 1);
    at_ += N - 1;
  }
  void raw(std::string_view text) {
    std::memcpy(at_, text.data(), text.size());
    at_ += text.size();
  }
  template <class Integer>
  void number(Integer value) {
    at_ = std::to_chars(at_, at_ + kMaxDigits, value).ptr;
  }

  void string(std::string_view text) {
    put('"');
    for (std::size_t i = 0; i < text.size();) {
      if (text.size() - i >= 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if (plain_word(word)) {
          std::memcpy(at_, &word, 8);
          at_ += 8;
          i += 8;
          continue;
        }
      }
      const auto c = static_cast<unsigned char>(text[i]);
      if (kPlain[c]) {
        put(static_cast<char>(c));
        ++i;
      } else if (c >= 0x80) {
        const auto step = reader::text::next_utf8(text, i);
        if (step.valid) {
          raw(text.substr(i, step.length));
        } else {
          literal("\xEF\xBF\xBD");  // U+FFFD for the one offending byte
        }
        i += step.length;
      } else {
        escape(c);
        ++i;
      }
    }
    put('"');
  }

  void map(const reader::ByteMap& entries) {
    const auto& keys = quoted_keys(entries).keys;
    put('{');
    std::size_t i = 0;
    for (const auto& entry : entries) {
      if (i != 0) put(',');
      const auto& key = keys[i++];
      if (key.text.size() <= QuotedKeys::kSlot) {
        std::memcpy(at_, key.slot.data(), QuotedKeys::kSlot);
        at_ += key.text.size();
      } else {
        raw(key.text);
      }
      byte(entry.value);
    }
    put('}');
  }

  // The common case of a map value, without the general conversion.
  void byte(std::uint8_t value) {
    if (value >= 100) put(static_cast<char>('0' + value / 100));
    if (value >= 10) put(static_cast<char>('0' + value / 10 % 10));
    put(static_cast<char>('0' + value % 10));
  }

  void record(const reader::PlayerRecord& r) {
    literal("{\"index\":");
    number(r.index);
    literal(",\"uid\":");
    number(r.uid);
    literal(",\"attrs\":");
    map(r.attrs);
    literal(",\"positions\":[");
    for (std::size_t i = 0; i < r.positions.size(); ++i) {
      if (i != 0) put(',');
      number(r.positions[i]);
    }
    literal("],\"ca\":");
    number(r.ca);
    literal(",\"pa\":");
    number(r.pa);
    literal(",\"name\":");
    if (r.name) {
      string(*r.name);
    } else {
      literal("null");
    }
    literal(",\"value\":");
    number(r.value);
    literal(",\"height\":");
    number(r.height);
    literal(",\"rep_world\":");
    number(r.rep_world);
    literal(",\"rep_home\":");
    number(r.rep_home);
    literal(",\"rep_current\":");
    number(r.rep_current);
    literal(",\"birth_year\":");
    number(r.birth_year);
    literal(",\"birth_month\":");
    number(r.birth_month);
    literal(",\"age\":");
    number(r.age);
    literal(",\"foot_left\":");
    number(r.foot_left);
    literal(",\"foot_right\":");
    number(r.foot_right);
    literal(",\"hidden\":");
    map(r.hidden);
    put('}');
  }

 private:
  void escape(unsigned char c) {
    static constexpr char kHex[] = "0123456789abcdef";
    switch (c) {
      case '"': literal("\\\""); return;
      case '\\': literal("\\\\"); return;
      case '\b': literal("\\b"); return;
      case '\f': literal("\\f"); return;
      case '\n': literal("\\n"); return;
      case '\r': literal("\\r"); return;
      case '\t': literal("\\t"); return;
      default:
        literal("\\u00");
        put(kHex[c >> 4]);
        put(kHex[c & 0xF]);
    }
  }

  char* at_;
};

// Reserves `bound` bytes past the end of out, lets write fill them through a cursor and keeps
// what it wrote. The string grows geometrically, so record-by-record appends stay linear.
template <class Write>
void append_within(std::string& out, std::size_t bound, Write&& write) {
  const std::size_t old = out.size();
  out.resize_and_overwrite(old + bound, [&](char* buffer, std::size_t) {
    Cursor cursor(buffer + old);
    write(cursor);
    return static_cast<std::size_t>(cursor.at() - buffer);
  });
}

// A typical record's size, so that an array of them is written into one allocation.
constexpr std::size_t kRecordSizeHint = 1300;

// The players as a JSON array; after_each() is called after every record.
template <class AfterEach>
void append_player_list(std::string& out, std::span<const reader::PlayerRecord> players, AfterEach after_each) {
  out += '[';
  for (std::size_t i = 0; i < players.size(); ++i) {
    if (i != 0) out += ',';
    append_json(out, players[i]);
    after_each();
  }
  out += ']';
}

void append_players(std::string& out, std::span<const reader::PlayerRecord> players) {
  out.reserve(out.size() + players.size() * kRecordSizeHint + 2);
  reader::prefer_large_pages(out.data() + out.size(), out.capacity() - out.size());
  append_player_list(out, players, [] {});
}

// Everything of a result's JSON after its players.
void append_result_end(std::string& out, const ReadResult& result) {
  out += ",\"provenance\":";
  append_json_string(out, result.provenance);
  out += ",\"currency\":";
  append_json_string(out, result.currency);
  out += ",\"count\":";
  out += std::to_string(result.players.size());
  if (result.coverage.unread != 0) {
    out += ",\"unread\":";
    out += std::to_string(result.coverage.unread);
    out += ",\"elements\":";
    out += std::to_string(result.coverage.elements);
  }
  out += '}';
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  append_within(out, string_bound(text), [&](Cursor& cursor) { cursor.string(text); });
}

void append_json(std::string& out, const reader::PlayerRecord& record) {
  append_within(out, record_bound(record), [&](Cursor& cursor) { cursor.record(record); });
}

void append_json(std::string& out, const ReadProgress& progress) {
  out += "{\"phase\":";
  append_json_string(out, progress.phase);
  out += ",\"done\":";
  out += std::to_string(progress.done);
  out += ",\"total\":";
  out += std::to_string(progress.total);
  out += '}';
}

void append_json(std::string& out, const ReadBatch& batch) {
  out += "{\"players\":";
  append_players(out, batch.players);
  out += '}';
}

void append_json(std::string& out, const ReadResult& result) {
  out += "{\"players\":";
  append_players(out, result.players);
  append_result_end(out, result);
}

std::string to_streamed_json(const ReadResult& result) {
  std::string out = "{\"players\":\"streamed\"";
  append_result_end(out, result);
  return out;
}

void write_json(const ReadResult& result, const std::function<void(std::string_view)>& write) {
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  std::string piece;
  piece.reserve(kPiece + 64 * 1024);
  piece += "{\"players\":";
  append_player_list(piece, result.players, [&] {
    if (piece.size() < kPiece) return;
    write(piece);
    piece.clear();
  });
  append_result_end(piece, result);
  write(piece);
}

std::string event_line(std::string_view event, std::string_view payload_json) {
  std::string line;
  line.reserve(event.size() + payload_json.size() + 24);
  line += "{\"event\":";
  append_json_string(line, event);
  line += ",\"payload\":";
  line += payload_json;
  line += '}';
  return line;
}

}  // namespace quorvane::protocol
