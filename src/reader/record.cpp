/*
 * Turns the raw bytes around one array element into a PlayerRecord and looks up the name it points
 * to. decode_record works on bytes already in hand and leaves name and age alone; the read loop
 * fills those afterwards with read_player_name, shorten_name and player_age. Attributes go into
 * ByteMaps, name-sorted lists with values at matching positions. All decoded records take their
 * names from one list, built on first use from the embedded JSON and unchanged after that.
 */
#include "reader/record.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <utility>

#include "reader/attr_order_json.hpp"
#include "reader/le.hpp"
#include "reader/text.hpp"

namespace quorvane::reader {

// ---- ByteMap ---------------------------------------------------------------------------------

ByteMap::ByteMap(std::initializer_list<std::pair<std::string_view, std::uint8_t>> entries) {
  // A name given twice keeps the later value. Once the map is full, further new names are dropped
  // without notice.
  for (const auto& [name, value] : entries) insert_or_assign(name, value);
}

// The names must already be in ascending order, because get and insert_or_assign search them by
// halving. values[i] belongs to the i-th name. The shortest of names, values and kCapacity decides
// the size, and the list is copied only when it has to be cut; otherwise it stays shared.
ByteMap::ByteMap(std::shared_ptr<const Names> names, std::span<const std::uint8_t> values) {
  if (!names) return;
  const std::size_t n = std::min({names->size(), values.size(), kCapacity});
  if (n < names->size()) names = std::make_shared<const Names>(names->begin(), names->begin() + static_cast<std::ptrdiff_t>(n));
  names_ = std::move(names);
  std::copy_n(values.begin(), n, values_.begin());
}

// False means only that the name is new and the map is full; a name already present can still be
// overwritten then.
bool ByteMap::insert_or_assign(std::string_view name, std::uint8_t value) {
  const Names empty;
  const Names& names = names_ ? *names_ : empty;
  const auto at = std::lower_bound(names.begin(), names.end(), name);
  const auto i = static_cast<std::size_t>(at - names.begin());
  if (at != names.end() && *at == name) {
    values_[i] = value;
    return true;
  }
  if (names.size() == kCapacity) return false;
  // The name list is shared and immutable; a new name gets this map a list of its own.
  auto grown = std::make_shared<Names>(names);
  grown->insert(grown->begin() + static_cast<std::ptrdiff_t>(i), std::string(name));
  // The ranges overlap, so the copy runs from the back. With three values and i = 1, the values at
  // 1 and 2 move to 2 and 3, which frees slot 1.
  std::copy_backward(values_.begin() + static_cast<std::ptrdiff_t>(i),
                     values_.begin() + static_cast<std::ptrdiff_t>(names.size()),
                     values_.begin() + static_cast<std::ptrdiff_t>(names.size() + 1));
  values_[i] = value;
  // This comes last because names refers to the list names_ still holds, and the assignment may
  // free it.
  names_ = std::move(grown);
  return true;
}

std::optional<std::uint8_t> ByteMap::get(std::string_view name) const {
  if (!names_) return std::nullopt;
  const auto at = std::lower_bound(names_->begin(), names_->end(), name);
  if (at == names_->end() || *at != name) return std::nullopt;
  return values_[static_cast<std::size_t>(at - names_->begin())];
}

bool operator==(const ByteMap& a, const ByteMap& b) {
  if (a.size() != b.size()) return false;
  // Maps sharing one list skip the string comparison. The size test keeps a map without a list
  // from being dereferenced.
  if (a.names_ != b.names_ && a.size() != 0 && *a.names_ != *b.names_) return false;
  return std::equal(a.values_.begin(), a.values_.begin() + static_cast<std::ptrdiff_t>(a.size()), b.values_.begin());
}

// ---- Attribute layout ------------------------------------------------------------------------

namespace {

// Element positions relative to the anchor.
constexpr std::size_t kPositionsBefore = 320;
// Every "Before" distance is subtracted from the anchor and every "After" distance added. This
// block covers anchor - 305 to anchor - 252.
constexpr std::size_t kAttributeBlockBefore = 305;
constexpr std::size_t kAttributeBlockLength = 54;
// The two foot offsets count from the start of the block, not from the anchor: 24 is the byte at
// anchor - 281.
constexpr std::size_t kFootLeftInBlock = 24;
constexpr std::size_t kFootRightInBlock = 25;
constexpr std::size_t kHeightBefore = 98;
constexpr std::size_t kValueBefore = 92;
constexpr std::size_t kRepHomeBefore = 50;
constexpr std::size_t kRepCurrentBefore = 48;
constexpr std::size_t kRepWorldBefore = 46;
constexpr std::size_t kCurrentAbilityBefore = 44;
constexpr std::size_t kPotentialAbilityBefore = 42;
constexpr std::size_t kUidAfter = 4;
constexpr std::size_t kNamePointerAfter = 56;
constexpr std::size_t kHiddenAfter = 104;
constexpr std::size_t kBirthYearAfter = 130;
constexpr std::size_t kBirthMonthAfter = 134;

// The hidden bytes lie in element order; the map wants key order. Each key with its byte.
constexpr std::array<std::size_t, 8> kHiddenByteByKey{0, 1, 7, 2, 3, 4, 5, 6};

// The order here must stay alphabetical for ByteMap's search and must match kHiddenByteByKey entry
// for entry.
const std::shared_ptr<const ByteMap::Names>& hidden_names() {
  static const auto names = std::make_shared<const ByteMap::Names>(ByteMap::Names{
      "adaptability", "ambition", "controversy", "loyalty", "pressure", "professionalism", "sportsmanship",
      "temperament"});
  return names;
}

struct Layout {
  // Holds all entries of the JSON in offset order, including those past the block that decoding
  // leaves out.
  AttributeLayout by_offset;
  // The names every decoded record's attrs share, in name order (block offsets past the block left
  // out), and the block offset of each.
  std::shared_ptr<const ByteMap::Names> names;
  std::vector<std::size_t> offsets_by_name;
};

[[noreturn]] void layout_invariant_broken(const char* what) {
  std::fprintf(stderr, "attr_order.json is valid JSON: %s\n", what);
  std::abort();
}

Layout parse_layout() {
  Layout layout;
  nlohmann::json document;
  try {
    document = nlohmann::json::parse(embedded::kAttrOrderJson);
  } catch (const nlohmann::json::exception& e) {
    layout_invariant_broken(e.what());
  }
  if (!document.is_object()) layout_invariant_broken("the document is not an object");
  for (const auto& [name, offset] : document.items()) {
    // Negative numbers and fractions, even 3.0, are refused here.
    if (!offset.is_number_unsigned()) layout_invariant_broken("a block offset is not an unsigned integer");
    layout.by_offset.push_back({offset.get<std::uint32_t>(), name});
  }
  // The JSON object yields its keys sorted, so entries with equal offsets stay in name order.
  std::stable_sort(layout.by_offset.begin(), layout.by_offset.end(),
                   [](const AttributeSlot& a, const AttributeSlot& b) { return a.offset < b.offset; });
  std::vector<AttributeSlot> by_name;
  for (const auto& slot : layout.by_offset) {
    // decode_record indexes the block with these offsets unchecked, so 54 or more must not get
    // through.
    if (slot.offset < kAttributeBlockLength) by_name.push_back(slot);
  }
  std::sort(by_name.begin(), by_name.end(),
            [](const AttributeSlot& a, const AttributeSlot& b) { return a.name < b.name; });
  ByteMap::Names names;
  for (const auto& slot : by_name) {
    names.push_back(slot.name);
    layout.offsets_by_name.push_back(slot.offset);
  }
  layout.names = std::make_shared<const ByteMap::Names>(std::move(names));
  return layout;
}

// Parsed once, on the first call, even when several threads arrive together. A malformed layout
// therefore ends the program at first use.
const Layout& layout() {
  static const Layout instance = parse_layout();
  return instance;
}

}  // namespace

const AttributeLayout& attribute_layout() { return layout().by_offset; }

// ---- Decoding --------------------------------------------------------------------------------

std::uint8_t scale_attribute(std::uint8_t raw) noexcept {
  // The formula rounds raw / 5 to the nearest whole number: 7 gives 1, 8 gives 2, 98 and above
  // give 20. Below 3 it would give 0, which is under the scale's minimum.
  if (raw < 3) return 1;
  return static_cast<std::uint8_t>(std::min((raw + 2) / 5, 20));
}

std::uint8_t clamp_hidden(std::uint8_t raw) noexcept {
  if (raw == 0) return 1;
  return std::min<std::uint8_t>(raw, 20);
}

std::optional<PlayerRecord> decode_record(std::span<const std::uint8_t> window, std::size_t anchor_pos) {
  const std::size_t p = anchor_pos;
  // The outermost fields set the limits, so a field added beyond either must change this test.
  // With the anchor at 320 the window needs at least 455 bytes. Testing p against the size first
  // keeps the subtraction from wrapping.
  if (p < kPositionsBefore || p >= window.size() || window.size() - p <= kBirthMonthAfter) return std::nullopt;

  PlayerRecord record;
  std::copy_n(window.begin() + static_cast<std::ptrdiff_t>(p - kPositionsBefore), kPositionCount,
              record.positions.begin());

  const auto block = window.subspan(p - kAttributeBlockBefore, kAttributeBlockLength);
  const auto& layout_now = layout();
  std::array<std::uint8_t, ByteMap::kCapacity> visible{};
  const std::size_t count = std::min(layout_now.offsets_by_name.size(), visible.size());
  // visible[i] must line up with names[i], which is why the offsets were stored in name order.
  for (std::size_t i = 0; i < count; ++i) visible[i] = scale_attribute(block[layout_now.offsets_by_name[i]]);
  record.attrs = ByteMap(layout_now.names, std::span(visible).first(count));
  record.foot_left = scale_attribute(block[kFootLeftInBlock]);
  record.foot_right = scale_attribute(block[kFootRightInBlock]);

  // Read as signed so that a negative amount becomes 0; as unsigned, -1 would turn into
  // 4294967295.
  record.value = static_cast<std::uint32_t>(std::max(load_le<std::int32_t>(window, p - kValueBefore), 0));
  record.ca = load_le<std::uint16_t>(window, p - kCurrentAbilityBefore);
  // Signed, unlike ca, and not clamped: the bytes FB FF load as -5.
  record.pa = load_le<std::int16_t>(window, p - kPotentialAbilityBefore);
  record.height = load_le<std::uint16_t>(window, p - kHeightBefore);
  record.rep_world = load_le<std::uint16_t>(window, p - kRepWorldBefore);
  record.rep_home = load_le<std::uint16_t>(window, p - kRepHomeBefore);
  record.rep_current = load_le<std::uint16_t>(window, p - kRepCurrentBefore);
  record.birth_year = load_le<std::uint16_t>(window, p + kBirthYearAfter);
  record.birth_month = window[p + kBirthMonthAfter];

  record.index = load_le<std::uint32_t>(window, p);
  record.uid = load_le<std::uint32_t>(window, p + kUidAfter);
  record.name_pointer = load_le<std::uint64_t>(window, p + kNamePointerAfter);

  std::array<std::uint8_t, kHiddenByteByKey.size()> hidden{};
  // For i = 2, controversy, the table gives 7, so the byte comes from p + 111.
  for (std::size_t i = 0; i < hidden.size(); ++i) hidden[i] = clamp_hidden(window[p + kHiddenAfter + kHiddenByteByKey[i]]);
  record.hidden = ByteMap(hidden_names(), hidden);
  return record;
}

// ---- Names -----------------------------------------------------------------------------------

namespace {

// Both limits are themselves accepted. Null and other values outside them are turned away without
// a read.
constexpr std::uint64_t kLowestNamePointer = 0x1'0000'0000;
constexpr std::uint64_t kHighestNamePointer = 0x7F00'0000'0000;
constexpr std::size_t kNameHeader = 4;
constexpr std::size_t kMaxNameBytes = 64;
constexpr std::size_t kMaxNameUnits = 64;

// The text ends at the first zero, at 64 bytes or at the end of the area, so a terminator is not
// required.
std::optional<std::string> single_byte_name(std::span<const std::uint8_t> area) {
  const auto zero = std::find(area.begin(), area.end(), std::uint8_t{0});
  const auto length = std::min<std::size_t>(static_cast<std::size_t>(zero - area.begin()), kMaxNameBytes);
  if (length == 0) return std::nullopt;
  auto code_points = text::decode_utf8(area.first(length));
  if (!code_points) return std::nullopt;
  return text::display_text(*code_points);
}

std::optional<std::string> two_byte_name(std::span<const std::uint8_t> area) {
  std::vector<char16_t> units;
  // An odd byte left at the end is ignored, and a zero unit ends the text.
  for (std::size_t i = 0; i + 1 < area.size() && units.size() < kMaxNameUnits; i += 2) {
    const auto unit = load_le<std::uint16_t>(area, i);
    if (unit == 0) break;
    units.push_back(static_cast<char16_t>(unit));
  }
  if (units.empty()) return std::nullopt;
  auto code_points = text::decode_utf16(units);
  if (!code_points) return std::nullopt;
  return text::display_text(*code_points);
}

}  // namespace

std::optional<std::string> read_player_name(MemorySource& source, std::uint64_t pointer) {
  if (pointer < kLowestNamePointer || pointer > kHighestNamePointer) return std::nullopt;
  // Read into the stack: a read looks up a name for every player.
  std::array<std::uint8_t, kNameReadLength> bytes;
  const auto got = source.read_into(pointer, bytes);
  if (!got || *got <= kNameHeader) return std::nullopt;
  // A source may deliver less than was asked for, so only the bytes it reported are searched, less
  // the 4-byte header.
  const auto area = std::span<const std::uint8_t>(bytes).first(std::min(*got, bytes.size())).subspan(kNameHeader);
  // The two-byte reading is tried only when this one gives nothing, for instance when the first
  // byte is zero.
  if (auto name = single_byte_name(area)) return name;
  if (area.size() < 2) return std::nullopt;
  return two_byte_name(area);
}

std::string shorten_name(std::string_view text) {
  // Only the first word, the last word and whether there are three or more matter.
  std::string_view first;
  std::string_view last;
  std::size_t count = 0;
  text::for_each_word(text, [&](std::string_view word) {
    if (count++ == 0) first = word;
    last = word;
  });
  // One or two words come back exactly as given, spacing included; "One Two Three Four" becomes
  // "One Four".
  if (count < 3) return std::string(text);
  std::string shortened;
  shortened.reserve(first.size() + 1 + last.size());
  shortened.append(first).append(" ").append(last);
  return shortened;
}

// A difference of years that ignores the birth month: 2000 against 2025 gives 25. A missing or
// future birth year gives 0, tested first because the unsigned subtraction would wrap.
std::uint16_t player_age(std::uint16_t birth_year, std::uint32_t current_year) noexcept {
  if (birth_year < 1 || birth_year > current_year) return 0;
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(current_year - birth_year, 0xFFFF));
}

}  // namespace quorvane::reader
