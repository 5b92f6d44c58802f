/*
 * Writes a batch of player records as one binary block and turns bytes into base64 text. A batch
 * is checked first and written second: keys are compared and names converted before the output is
 * touched, so a refusal leaves it as it was. The block then runs from a header of counts through
 * the key lists, the numeric columns and the byte maps to the text of the names. The order of
 * these sections is the format itself, so a reader has to follow the same order.
 */
#include "protocol/columnar.hpp"

#include <array>
#include <cstring>

#include "base/text.hpp"

namespace quorvane::protocol {
namespace {

constexpr std::size_t kAlign = 4;
// Stands in the name length column for a player without a name, which keeps that case apart from
// an empty name of length 0.
constexpr std::uint16_t kNoName = 0xFFFF;
// A key's length is written as a single byte, so 255 is the most it can state.
constexpr std::size_t kLongestKey = 255;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Counts from the start of out, not of the batch, so sections are aligned within the batch only if
// out held a multiple of 4 bytes before it. From there, five 16-bit values take 10 bytes and get 2
// zero bytes.
void pad(std::string& out) {
  while (out.size() % kAlign != 0) out += '\0';
}

template <class Integer>
void put(std::string& out, Integer value) {
  // Lowest byte first whatever the machine's own order; the unsigned cast makes a negative value
  // shift as its bit pattern, so an int16 of -2 goes out as FE FF.
  for (std::size_t i = 0; i < sizeof(Integer); ++i) {
    out += static_cast<char>((static_cast<std::make_unsigned_t<Integer>>(value) >> (8 * i)) & 0xFF);
  }
}

// One column: field(record) of every player, then padding to the next section.
template <class Integer, class Field>
void column(std::string& out, std::span<const reader::PlayerRecord> players, Field field) {
  for (const auto& record : players) put<Integer>(out, static_cast<Integer>(field(record)));
  pad(out);
}

void keys(std::string& out, const reader::ByteMap& map) {
  for (const auto entry : map) {
    out += static_cast<char>(entry.name.size());
    out += entry.name;
  }
}

// Goes player by player, with one byte for each key in key order. No key is repeated here, so the
// bytes have meaning only because same_keys has held for every player.
void map_bytes(std::string& out, std::span<const reader::PlayerRecord> players, const reader::ByteMap reader::PlayerRecord::*map) {
  for (const auto& record : players) {
    for (const auto entry : record.*map) out += static_cast<char>(entry.value);
  }
  pad(out);
}

// Order counts: the same names in another order do not match, since map_bytes writes values by
// position alone.
bool same_keys(const reader::ByteMap& a, const reader::ByteMap& b) {
  if (a.names() == b.names()) return true;
  if (a.size() != b.size()) return false;
  auto other = b.begin();
  for (const auto entry : a) {
    if (entry.name != (*other).name) return false;
    ++other;
  }
  return true;
}

bool keys_fit(const reader::ByteMap& map) {
  for (const auto entry : map) {
    if (entry.name.size() > kLongestKey) return false;
  }
  return true;
}

// The name as the JSON form carries it once parsed: every byte that is not part of a well-formed
// UTF-8 sequence becomes U+FFFD. Gives the length in UTF-16 units, which is what the page slices by.
std::size_t append_name(std::string& block, std::string_view name) {
  std::size_t units = 0;
  for (std::size_t at = 0; at < name.size();) {
    const auto step = base::next_utf8(name, at);
    if (step.valid) {
      block.append(name.substr(at, step.length));
      // A code point from U+10000 up is a surrogate pair in UTF-16. "é" adds 2 bytes but 1 unit,
      // an emoji such as U+1F600 adds 4 bytes and 2 units.
      units += step.code_point >= 0x10000 ? 2 : 1;
    } else {
      block.append(kReplacement);
      units += 1;
    }
    at += step.length;
  }
  return units;
}

}  // namespace

bool append_columnar_batch(std::string& out, std::span<const reader::PlayerRecord> players) {
  const reader::ByteMap empty;
  // The first player's keys stand for the whole batch. An empty batch has no first player and is
  // written with a player count of 0.
  const auto& attrs = players.empty() ? empty : players.front().attrs;
  const auto& hidden = players.empty() ? empty : players.front().hidden;
  if (!keys_fit(attrs) || !keys_fit(hidden)) return false;
  for (const auto& record : players) {
    if (!same_keys(record.attrs, attrs) || !same_keys(record.hidden, hidden)) return false;
  }
  // The names are built ahead of the output because the header states their total byte size, and
  // because a name that is too long must still be able to refuse the batch.
  std::string names;
  std::vector<std::uint16_t> units;
  units.reserve(players.size());
  for (const auto& record : players) {
    if (!record.name) {
      units.push_back(kNoName);
      continue;
    }
    const auto length = append_name(names, *record.name);
    // 0xFFFF itself is refused too, as it would read as a missing name; 65534 units is the longest
    // that fits.
    if (length >= kNoName) return false;
    units.push_back(static_cast<std::uint16_t>(length));
  }

  const std::size_t start = out.size();
  // An estimate to spare regrowth: the fixed columns take 33 bytes a player (three of 4, nine of
  // 2, three of 1), which 40 covers.
  out.reserve(start + 64 + players.size() * (40 + reader::kPositionCount + attrs.size() + hidden.size()) + names.size());
  out += kColumnarMagic;
  put<std::uint32_t>(out, static_cast<std::uint32_t>(players.size()));
  put<std::uint32_t>(out, static_cast<std::uint32_t>(attrs.size()));
  put<std::uint32_t>(out, static_cast<std::uint32_t>(hidden.size()));
  put<std::uint32_t>(out, static_cast<std::uint32_t>(names.size()));
  keys(out, attrs);
  keys(out, hidden);
  pad(out);
  using Record = reader::PlayerRecord;
  column<std::uint32_t>(out, players, [](const Record& r) { return r.index; });
  column<std::uint32_t>(out, players, [](const Record& r) { return r.uid; });
  column<std::uint32_t>(out, players, [](const Record& r) { return r.value; });
  column<std::uint16_t>(out, players, [](const Record& r) { return r.ca; });
  column<std::int16_t>(out, players, [](const Record& r) { return r.pa; });
  column<std::uint16_t>(out, players, [](const Record& r) { return r.height; });
  column<std::uint16_t>(out, players, [](const Record& r) { return r.rep_world; });
  column<std::uint16_t>(out, players, [](const Record& r) { return r.rep_home; });
  column<std::uint16_t>(out, players, [](const Record& r) { return r.rep_current; });
  column<std::uint16_t>(out, players, [](const Record& r) { return r.birth_year; });
  column<std::uint16_t>(out, players, [](const Record& r) { return r.age; });
  std::size_t at = 0;
  // The lengths sit in their own vector, so the counter relies on column calling the field once
  // per player, in order.
  column<std::uint16_t>(out, players, [&](const Record&) { return units[at++]; });
  column<std::uint8_t>(out, players, [](const Record& r) { return r.birth_month; });
  column<std::uint8_t>(out, players, [](const Record& r) { return r.foot_left; });
  column<std::uint8_t>(out, players, [](const Record& r) { return r.foot_right; });
  map_bytes(out, players, &Record::attrs);
  for (const auto& record : players) out.append(reinterpret_cast<const char*>(record.positions.data()), record.positions.size());
  pad(out);
  map_bytes(out, players, &Record::hidden);
  out += names;
  pad(out);
  return true;
}

std::string to_base64(std::string_view bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The uint8_t casts matter where char is signed: a byte from 0x80 up would otherwise extend
    // its sign over the bits of its neighbours.
    const std::uint32_t word = static_cast<std::uint8_t>(bytes[i]) << 16 | static_cast<std::uint8_t>(bytes[i + 1]) << 8 |
                               static_cast<std::uint8_t>(bytes[i + 2]);
    out += kDigits[word >> 18];
    out += kDigits[(word >> 12) & 63];
    out += kDigits[(word >> 6) & 63];
    out += kDigits[word & 63];
  }
  // One or two bytes are left over. A lone 'A' (0x41) becomes the word 0x410000, whose top two
  // groups are both 16, giving "QQ==".
  if (const std::size_t rest = bytes.size() - i; rest > 0) {
    const std::uint32_t word = static_cast<std::uint8_t>(bytes[i]) << 16 |
                               (rest == 2 ? static_cast<std::uint8_t>(bytes[i + 1]) << 8 : 0);
    out += kDigits[word >> 18];
    out += kDigits[(word >> 12) & 63];
    out += rest == 2 ? kDigits[(word >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace quorvane::protocol
