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

namespace {
bool entry_before(const ByteMap::Entry& entry, std::string_view name) { return entry.name < name; }
}  // namespace

ByteMap::ByteMap(std::initializer_list<Entry> entries) {
  for (const auto& entry : entries) insert_or_assign(entry.name, entry.value);
}

void ByteMap::insert_or_assign(std::string_view name, std::uint8_t value) {
  const auto at = std::lower_bound(entries_.begin(), entries_.end(), name, entry_before);
  if (at != entries_.end() && at->name == name) {
    at->value = value;
    return;
  }
  entries_.insert(at, Entry{std::string(name), value});
}

void ByteMap::append_sorted(std::string_view name, std::uint8_t value) {
  if (entries_.empty() || entries_.back().name < name) {
    entries_.push_back(Entry{std::string(name), value});
  } else {
    insert_or_assign(name, value);
  }
}

std::optional<std::uint8_t> ByteMap::get(std::string_view name) const {
  const auto at = std::lower_bound(entries_.begin(), entries_.end(), name, entry_before);
  if (at == entries_.end() || at->name != name) return std::nullopt;
  return at->value;
}

// ---- Attribute layout ------------------------------------------------------------------------

namespace {

// Element positions relative to the anchor.
constexpr std::size_t kPositionsBefore = 320;
constexpr std::size_t kAttributeBlockBefore = 305;
constexpr std::size_t kAttributeBlockLength = 54;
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
struct HiddenKey {
  std::string_view key;
  std::size_t byte;
};
constexpr std::array<HiddenKey, 8> kHiddenByKey{{
    {"adaptability", 0},
    {"ambition", 1},
    {"controversy", 7},
    {"loyalty", 2},
    {"pressure", 3},
    {"professionalism", 4},
    {"sportsmanship", 5},
    {"temperament", 6},
}};

struct Layout {
  AttributeLayout by_offset;
  // The same slots in name order, block offsets past the block left out: what the decoder walks
  // so that every record's map is built by appending.
  std::vector<AttributeSlot> by_name;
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
    if (!offset.is_number_unsigned()) layout_invariant_broken("a block offset is not an unsigned integer");
    layout.by_offset.push_back({offset.get<std::uint32_t>(), name});
  }
  std::stable_sort(layout.by_offset.begin(), layout.by_offset.end(),
                   [](const AttributeSlot& a, const AttributeSlot& b) { return a.offset < b.offset; });
  for (const auto& slot : layout.by_offset) {
    if (slot.offset < kAttributeBlockLength) layout.by_name.push_back(slot);
  }
  std::sort(layout.by_name.begin(), layout.by_name.end(),
            [](const AttributeSlot& a, const AttributeSlot& b) { return a.name < b.name; });
  return layout;
}

const Layout& layout() {
  static const Layout instance = parse_layout();
  return instance;
}

}  // namespace

const AttributeLayout& attribute_layout() { return layout().by_offset; }

// ---- Decoding --------------------------------------------------------------------------------

std::uint8_t scale_attribute(std::uint8_t raw) noexcept {
  if (raw < 3) return 1;
  return static_cast<std::uint8_t>(std::min((raw + 2) / 5, 20));
}

std::uint8_t clamp_hidden(std::uint8_t raw) noexcept {
  if (raw == 0) return 1;
  return std::min<std::uint8_t>(raw, 20);
}

std::optional<PlayerRecord> decode_record(std::span<const std::uint8_t> window, std::size_t anchor_pos) {
  const std::size_t p = anchor_pos;
  if (p < kPositionsBefore || p >= window.size() || window.size() - p <= kBirthMonthAfter) return std::nullopt;

  PlayerRecord record;
  std::copy_n(window.begin() + static_cast<std::ptrdiff_t>(p - kPositionsBefore), kPositionCount,
              record.positions.begin());

  const auto block = window.subspan(p - kAttributeBlockBefore, kAttributeBlockLength);
  const auto& slots = layout().by_name;
  record.attrs.reserve(slots.size());
  for (const auto& slot : slots) record.attrs.append_sorted(slot.name, scale_attribute(block[slot.offset]));
  record.foot_left = scale_attribute(block[kFootLeftInBlock]);
  record.foot_right = scale_attribute(block[kFootRightInBlock]);

  record.value = static_cast<std::uint32_t>(std::max(load_le<std::int32_t>(window, p - kValueBefore), 0));
  record.ca = load_le<std::uint16_t>(window, p - kCurrentAbilityBefore);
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

  record.hidden.reserve(kHiddenByKey.size());
  for (const auto& [key, byte] : kHiddenByKey) {
    record.hidden.append_sorted(key, clamp_hidden(window[p + kHiddenAfter + byte]));
  }
  return record;
}

// ---- Names -----------------------------------------------------------------------------------

namespace {

constexpr std::uint64_t kLowestNamePointer = 0x1'0000'0000;
constexpr std::uint64_t kHighestNamePointer = 0x7F00'0000'0000;
constexpr std::size_t kNameHeader = 4;
constexpr std::size_t kMaxNameBytes = 64;
constexpr std::size_t kMaxNameUnits = 64;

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
  const auto bytes = source.read(pointer, kNameReadLength);
  if (!bytes || bytes->size() <= kNameHeader) return std::nullopt;
  const auto area = std::span<const std::uint8_t>(*bytes).subspan(kNameHeader);
  if (auto name = single_byte_name(area)) return name;
  if (area.size() < 2) return std::nullopt;
  return two_byte_name(area);
}

std::string shorten_name(std::string_view text) {
  const auto words = text::split_words(text);
  if (words.size() < 3) return std::string(text);
  std::string shortened;
  shortened.reserve(words.front().size() + 1 + words.back().size());
  shortened.append(words.front()).append(" ").append(words.back());
  return shortened;
}

std::uint16_t player_age(std::uint16_t birth_year, std::uint32_t current_year) noexcept {
  if (birth_year < 1 || birth_year > current_year) return 0;
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(current_year - birth_year, 0xFFFF));
}

}  // namespace quorvane::reader
