/*
 * Packs player records and index moves into byte strings and unpacks them again. The bytes carry
 * no field tags, so encode_record and decode_record_with must handle the same fields in the same
 * order, and a change to one needs its match in the other. Reading goes through a Cursor that only
 * moves forward and reports a shortage as nothing, which the decoders pass on instead of a partial
 * result. same_apart_from_index also relies on a record starting with its two list numbers and
 * then the index.
 */
#include "history/codec.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <utility>

namespace quorvane::history {

namespace {

// Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes 0xAC 0x02.
void put_varint(std::vector<std::uint8_t>& out, std::uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(value | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(value));
}

class Cursor {
 public:
  explicit Cursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::optional<std::uint64_t> varint() {
    std::uint64_t value = 0;
    // Ten bytes at most, enough for 64 bits; input that ends early or still continues after the
    // tenth gives nothing.
    for (int shift = 0; shift < 64; shift += 7) {
      if (at_ >= bytes_.size()) return std::nullopt;
      const std::uint8_t byte = bytes_[at_++];
      value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
      if (!(byte & 0x80)) return value;
    }
    return std::nullopt;
  }
  template <class T>
  bool number(T& into) {
    const auto value = varint();
    // Checked before narrowing, so a value too large for the field is refused rather than cut
    // down.
    if (!value || *value > std::uint64_t{std::numeric_limits<T>::max()}) return false;
    into = static_cast<T>(*value);
    return true;
  }
  std::optional<std::span<const std::uint8_t>> take(std::size_t n) {
    // Subtracting cannot wrap because at_ never passes the size; adding a huge n from the input to
    // at_ could.
    if (bytes_.size() - at_ < n) return std::nullopt;
    const auto part = bytes_.subspan(at_, n);
    at_ += n;
    return part;
  }
  bool done() const { return at_ == bytes_.size(); }
  std::size_t at() const { return at_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// Values go out in the map's own order without a count, so they can be read back only with the
// matching name list.
void put_values(std::vector<std::uint8_t>& out, const reader::ByteMap& map) {
  for (const auto entry : map) out.push_back(entry.value);
}

// Potential ability can be negative in the game's data; zig-zag keeps small magnitudes short.
std::uint64_t zigzag(std::int64_t v) { return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63); }
// The lowest bit holds the sign: -3 is stored as 5, and 5 gives 2 ^ -1 = -3.
std::int64_t unzigzag(std::uint64_t v) { return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1); }

}  // namespace

void encode_record(const reader::PlayerRecord& r, NameListIds lists, std::uint32_t year, std::vector<std::uint8_t>& out) {
  out.clear();
  put_varint(out, lists.attrs);
  put_varint(out, lists.hidden);
  put_varint(out, r.index);
  put_values(out, r.attrs);
  put_values(out, r.hidden);
  out.insert(out.end(), r.positions.begin(), r.positions.end());
  put_varint(out, r.ca);
  put_varint(out, zigzag(r.pa));
  put_varint(out, r.value);
  put_varint(out, r.height);
  put_varint(out, r.rep_world);
  put_varint(out, r.rep_home);
  put_varint(out, r.rep_current);
  put_varint(out, r.birth_year);
  out.push_back(r.birth_month);
  // 0: the age the read loop computes from the birth year; otherwise the age plus one.
  put_varint(out, r.age == reader::player_age(r.birth_year, year) ? 0 : std::uint64_t{r.age} + 1);
  out.push_back(r.foot_left);
  out.push_back(r.foot_right);
  if (!r.name) {
    put_varint(out, 0);
  } else {
    // Length plus one keeps a missing name (0) apart from an empty one (1).
    put_varint(out, r.name->size() + 1);
    out.insert(out.end(), r.name->begin(), r.name->end());
  }
}

std::optional<NameListIds> encoded_lists(std::span<const std::uint8_t> bytes) {
  Cursor in(bytes);
  NameListIds lists;
  if (!in.number(lists.attrs) || !in.number(lists.hidden)) return std::nullopt;
  return lists;
}

// The lists must be those the record was encoded with, since their sizes decide how many bytes
// each map takes. The list numbers in the bytes are only stepped over here.
std::optional<reader::PlayerRecord> decode_record_with(std::span<const std::uint8_t> bytes, std::uint32_t uid,
                                                       std::uint32_t year, const NameListPtr& attrs,
                                                       const NameListPtr& hidden) {
  Cursor in(bytes);
  NameListIds lists;
  reader::PlayerRecord r;
  r.uid = uid;
  if (!in.number(lists.attrs) || !in.number(lists.hidden) || !in.number(r.index)) return std::nullopt;
  const auto map_of = [&](const NameListPtr& names) -> std::optional<reader::ByteMap> {
    // No list means an empty map, which took no bytes when encoded.
    if (!names) return reader::ByteMap();
    const auto values = in.take(std::min(names->size(), reader::ByteMap::kCapacity));
    if (!values) return std::nullopt;
    return reader::ByteMap(names, *values);
  };
  // These three takes must stay in this order, as each starts where the one before ended; their
  // results are checked together afterwards.
  auto attr_map = map_of(attrs);
  auto hidden_map = map_of(hidden);
  const auto positions = in.take(r.positions.size());
  if (!attr_map || !hidden_map || !positions) return std::nullopt;
  r.attrs = std::move(*attr_map);
  r.hidden = std::move(*hidden_map);
  std::copy(positions->begin(), positions->end(), r.positions.begin());
  std::uint64_t pa = 0;
  std::uint64_t age = 0;
  if (!in.number(r.ca) || !in.number(pa) || !in.number(r.value) || !in.number(r.height) || !in.number(r.rep_world) ||
      !in.number(r.rep_home) || !in.number(r.rep_current) || !in.number(r.birth_year)) {
    return std::nullopt;
  }
  const auto pa_value = unzigzag(pa);
  // The varint may hold any 64-bit number, so the range is checked before the cast to 16 bits.
  if (pa_value < std::numeric_limits<std::int16_t>::min() || pa_value > std::numeric_limits<std::int16_t>::max()) {
    return std::nullopt;
  }
  r.pa = static_cast<std::int16_t>(pa_value);
  const auto month = in.take(1);
  if (!month || !in.number(age) || age > std::uint64_t{0xFFFF} + 1) return std::nullopt;
  r.birth_month = (*month)[0];
  // A stored 0 computes the age from the year passed in; a stored 19 means 18 whatever the year.
  r.age = age == 0 ? reader::player_age(r.birth_year, year) : static_cast<std::uint16_t>(age - 1);
  const auto feet = in.take(2);
  std::uint64_t name_length = 0;
  if (!feet || !in.number(name_length)) return std::nullopt;
  r.foot_left = (*feet)[0];
  r.foot_right = (*feet)[1];
  if (name_length > 0) {
    const auto name = in.take(name_length - 1);
    if (!name) return std::nullopt;
    r.name = std::string(name->begin(), name->end());
  }
  // Leftover bytes mean that the layout or a list's length did not match, so the record is
  // refused.
  if (!in.done()) return std::nullopt;
  return r;
}

bool same_apart_from_index(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  // The lists, then the index: everything before the index and everything after it must match.
  const auto split = [](std::span<const std::uint8_t> bytes) -> std::optional<std::pair<std::size_t, std::size_t>> {
    // The index has no fixed width: going from 127 to 128 lengthens its varint from one byte to
    // two, so each record is split at its own offsets.
    Cursor in(bytes);
    if (!in.varint() || !in.varint()) return std::nullopt;
    const auto index_at = in.at();
    if (!in.varint()) return std::nullopt;
    return std::pair{index_at, in.at()};
  };
  const auto x = split(a);
  const auto y = split(b);
  // Without a readable start on both sides, only fully identical bytes count as the same.
  if (!x || !y) return std::ranges::equal(a, b);
  return std::ranges::equal(a.first(x->first), b.first(y->first)) &&
         std::ranges::equal(a.subspan(x->second), b.subspan(y->second));
}

void encode_moves(std::span<const IndexMove> moves, std::vector<std::uint8_t>& out) {
  out.clear();
  std::uint32_t previous = 0;
  for (const auto& move : moves) {
    // Relies on uids in ascending order: 10 and 15 are stored as steps 10 and 5, while a uid below
    // the one before would wrap to a huge step.
    put_varint(out, move.uid - previous);
    put_varint(out, move.index);
    previous = move.uid;
  }
}

std::optional<std::vector<IndexMove>> decode_moves(std::span<const std::uint8_t> bytes) {
  Cursor in(bytes);
  std::vector<IndexMove> moves;
  std::uint64_t uid = 0;
  while (!in.done()) {
    const auto step = in.varint();
    IndexMove move;
    if (!step || !in.number(move.index)) return std::nullopt;
    uid += *step;
    // The sum is kept in 64 bits to be compared with the 32-bit limit before narrowing. A zero
    // step is accepted only for the first entry, where it means uid 0; later it would repeat a
    // player.
    if (uid > std::numeric_limits<std::uint32_t>::max() || (!moves.empty() && *step == 0)) return std::nullopt;
    move.uid = static_cast<std::uint32_t>(uid);
    moves.push_back(move);
  }
  return moves;
}

}  // namespace quorvane::history
