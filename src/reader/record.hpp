#pragma once
// One player element of the game's people array, and its decoding into a PlayerRecord.
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reader/memory_source.hpp"

namespace quorvane::reader {

// Geometry of one element. Positions inside the element are counted from the anchor (index, uid,
// uid again), because that is what the search finds.
inline constexpr std::uint64_t kElementStride = 968;
inline constexpr std::size_t kAnchorInElement = 320;
inline constexpr std::size_t kWindowLength = 464;     // the read window: element bytes 0…463
inline constexpr std::size_t kMinWindowLength = 455;  // last byte used is anchor + 134
inline constexpr std::uint64_t kNameReadLength = 96;
// The game's current year sits 452 bytes before the first anchor of the array.
inline constexpr std::uint64_t kCurrentYearBeforeFirstAnchor = 452;
inline constexpr std::size_t kPositionCount = 15;

// Name → byte value, always ordered by name in byte order (so the wire form can stream it as is).
// The names live in one immutable list shared by every map built on it (every decoded record
// shares the layout's list), and the values sit inline: a read copies tens of thousands of
// records into a batch and the final list, so a record should be small and allocation-free.
class ByteMap {
 public:
  using Names = std::vector<std::string>;  // ascending byte order, distinct
  static constexpr std::size_t kCapacity = 64;

  struct Entry {
    std::string_view name;
    std::uint8_t value = 0;
  };

  class Iterator {
   public:
    using value_type = Entry;
    using difference_type = std::ptrdiff_t;
    Iterator() = default;
    Iterator(const ByteMap* map, std::size_t at) : map_(map), at_(at) {}
    Entry operator*() const { return {(*map_->names_)[at_], map_->values_[at_]}; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    Iterator operator++(int) {
      auto before = *this;
      ++at_;
      return before;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.at_ == b.at_; }

   private:
    const ByteMap* map_ = nullptr;
    std::size_t at_ = 0;
  };

  ByteMap() = default;
  ByteMap(std::initializer_list<std::pair<std::string_view, std::uint8_t>> entries);
  // One value per shared name, in the names' order. At most kCapacity names are used.
  ByteMap(std::shared_ptr<const Names> names, std::span<const std::uint8_t> values);

  // False, and nothing changes, when the name is new and the map already holds kCapacity entries.
  bool insert_or_assign(std::string_view name, std::uint8_t value);
  std::optional<std::uint8_t> get(std::string_view name) const;
  bool contains(std::string_view name) const { return get(name).has_value(); }
  std::size_t size() const { return names_ ? names_->size() : 0; }
  bool empty() const { return size() == 0; }
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, size()}; }
  // The shared list of names (null for an empty map). Writers that cache per-name work key it on
  // this list, which every record decoded with the same layout shares.
  const std::shared_ptr<const Names>& names() const noexcept { return names_; }

  // Same names with the same values, wherever the name lists live.
  friend bool operator==(const ByteMap& a, const ByteMap& b);

 private:
  std::shared_ptr<const Names> names_;
  std::array<std::uint8_t, kCapacity> values_{};
};

struct PlayerRecord {
  std::uint32_t index = 0;
  std::uint32_t uid = 0;
  ByteMap attrs;  // the 45 visible attributes, 1…20
  std::array<std::uint8_t, kPositionCount> positions{};
  std::uint16_t ca = 0;
  std::int16_t pa = 0;
  std::optional<std::string> name;  // shortened display name; nothing when it could not be read
  std::uint32_t value = 0;
  std::uint16_t height = 0;
  std::uint16_t rep_world = 0;
  std::uint16_t rep_home = 0;
  std::uint16_t rep_current = 0;
  std::uint16_t birth_year = 0;
  std::uint8_t birth_month = 0;
  std::uint16_t age = 0;
  std::uint8_t foot_left = 0;
  std::uint8_t foot_right = 0;
  ByteMap hidden;  // the eight hidden attributes under lower-case keys, 1…20
  std::uint64_t name_pointer = 0;  // where the name text lives; never leaves the back end

  friend bool operator==(const PlayerRecord&, const PlayerRecord&) = default;
};

// One visible attribute: its byte in the element's 54-byte attribute block, and its name.
struct AttributeSlot {
  std::uint32_t offset = 0;
  std::string name;
  friend bool operator==(const AttributeSlot&, const AttributeSlot&) = default;
};
using AttributeLayout = std::vector<AttributeSlot>;

// The layout from the embedded attr_order.json, sorted by block offset. Parsed on first call,
// once per process, safe to call from several threads at once.
const AttributeLayout& attribute_layout();

// Internal game byte → 1…20.
std::uint8_t scale_attribute(std::uint8_t raw) noexcept;
// Hidden attributes are stored on 1…20 already; only out-of-range bytes are pulled in.
std::uint8_t clamp_hidden(std::uint8_t raw) noexcept;

// Every field but name (nothing) and age (0), or nothing when the window is too short for the
// anchor position. Pure: no memory access, no range checks on the values.
std::optional<PlayerRecord> decode_record(std::span<const std::uint8_t> window, std::size_t anchor_pos);

// The display text behind a name pointer (one read of 96 bytes), or nothing when the pointer is
// implausible, the read fails or the bytes are not a usable single-byte or two-byte text.
std::optional<std::string> read_player_name(MemorySource& source, std::uint64_t pointer);

// Three or more words become the first and the last word; shorter names stay as they are.
std::string shorten_name(std::string_view text);

// Whole years between birth year and current year; 0 when the birth year is 0 or in the future.
std::uint16_t player_age(std::uint16_t birth_year, std::uint32_t current_year) noexcept;

}  // namespace quorvane::reader
