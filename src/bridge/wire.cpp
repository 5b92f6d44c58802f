/*
 * Writes players, progress, batches and results as compact JSON straight onto the end of a string
 * the caller owns, with no document tree in between. The append_json overloads put literal key
 * text between values written by small helpers for integers, strings, maps and arrays, and a batch
 * and a result share one array writer. The target is never cleared, so pieces can follow each
 * other in one buffer. event_line wraps a payload that is already JSON.
 */
#include "bridge/wire.hpp"

#include <charconv>

#include "reader/text.hpp"

namespace quorvane::bridge {
namespace {

// Serialised size of a typical record, so that a whole array is written into one allocation.
constexpr std::size_t kRecordSizeHint = 1400;

template <class Integer>
void append_int(std::string& out, Integer value) {
  // The longest 64-bit value, -9223372036854775808, takes 20 characters, so to_chars cannot run
  // out of room and its error code is not looked at.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// JSON requires escapes for control bytes, quotes and backslashes; bytes from 0x80 up are included
// because they must first prove to be valid UTF-8.
bool needs_care(unsigned char c) { return c < 0x20 || c == '"' || c == '\\' || c >= 0x80; }

void append_escaped(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: {
      const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
      out.append(escape, sizeof escape);
    }
  }
}

void append_byte_map(std::string& out, const reader::ByteMap& map) {
  out += '{';
  bool first = true;
  for (const auto& [name, value] : map) {
    if (!first) out += ',';
    first = false;
    append_json_string(out, name);
    out += ':';
    append_int(out, value);
  }
  out += '}';
}

void append_players(std::string& out, std::span<const reader::PlayerRecord> players) {
  out.reserve(out.size() + players.size() * kRecordSizeHint);
  out += '[';
  for (std::size_t i = 0; i < players.size(); ++i) {
    if (i != 0) out += ',';
    append_json(out, players[i]);
  }
  out += ']';
}

}  // namespace

// Copies untouched stretches whole. For a"b the quote at 1 flushes "a", its escape follows, run
// becomes 2, and the append after the loop writes "b".
void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  std::size_t run = 0;  // start of the stretch that can be copied as it is
  for (std::size_t at = 0; at < text.size();) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (!needs_care(c)) {
      ++at;
      continue;
    }
    if (c >= 0x80) {
      const auto step = reader::text::next_utf8(text, at);
      if (step.valid) {
        // A valid sequence stays in the current stretch and is copied with it later.
        at += step.length;
        continue;
      }
    }
    out.append(text, run, at - run);
    if (c >= 0x80) {
      // U+FFFD stands in for one bad byte; the next byte is then judged by itself, so valid text
      // after it survives.
      out += "\xEF\xBF\xBD";
    } else {
      append_escaped(out, c);
    }
    run = ++at;
  }
  out.append(text, run, text.size() - run);
  out += '"';
}

void append_json(std::string& out, const reader::PlayerRecord& r) {
  out += "{\"index\":";
  append_int(out, r.index);
  out += ",\"uid\":";
  append_int(out, r.uid);
  out += ",\"attrs\":";
  append_byte_map(out, r.attrs);
  out += ",\"positions\":[";
  for (std::size_t i = 0; i < r.positions.size(); ++i) {
    if (i != 0) out += ',';
    append_int(out, r.positions[i]);
  }
  out += "],\"ca\":";
  append_int(out, r.ca);
  out += ",\"pa\":";
  append_int(out, r.pa);
  out += ",\"name\":";
  // A missing name becomes null, which keeps it distinct from an empty one.
  if (r.name) {
    append_json_string(out, *r.name);
  } else {
    out += "null";
  }
  out += ",\"value\":";
  append_int(out, r.value);
  out += ",\"height\":";
  append_int(out, r.height);
  out += ",\"rep_world\":";
  append_int(out, r.rep_world);
  out += ",\"rep_home\":";
  append_int(out, r.rep_home);
  out += ",\"rep_current\":";
  append_int(out, r.rep_current);
  out += ",\"birth_year\":";
  append_int(out, r.birth_year);
  out += ",\"birth_month\":";
  append_int(out, r.birth_month);
  out += ",\"age\":";
  append_int(out, r.age);
  out += ",\"foot_left\":";
  append_int(out, r.foot_left);
  out += ",\"foot_right\":";
  append_int(out, r.foot_right);
  out += ",\"hidden\":";
  append_byte_map(out, r.hidden);
  out += '}';
}

void append_json(std::string& out, const ReadProgress& progress) {
  out += "{\"phase\":";
  append_json_string(out, progress.phase);
  out += ",\"done\":";
  append_int(out, progress.done);
  out += ",\"total\":";
  append_int(out, progress.total);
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
  out += ",\"provenance\":";
  append_json_string(out, result.provenance);
  out += ",\"currency\":";
  append_json_string(out, result.currency);
  out += ",\"count\":";
  append_int(out, static_cast<std::uint64_t>(result.players.size()));
  out += '}';
}

std::string event_line(std::string_view event, std::string_view payload_json) {
  std::string line;
  // The envelope takes 23 characters including the quotes around the name, so 24 suffice unless
  // the name needs escapes.
  line.reserve(event.size() + payload_json.size() + 24);
  line += "{\"event\":";
  append_json_string(line, event);
  line += ",\"payload\":";
  // Inserted as it is: a payload that is not valid JSON would break the whole line.
  line += payload_json;
  line += '}';
  return line;
}

}  // namespace quorvane::bridge
