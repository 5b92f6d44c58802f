#pragma once
// Writes player elements of the game's people array byte by byte from the documented element
// layout, for fixtures and synthetic images. Deliberately independent of the decoder: every offset
// here is spelled out again from the layout table, so a wrong offset on either side shows up.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::fixtures {

inline constexpr std::size_t kElementSize = 968;
inline constexpr std::size_t kAnchorInElement = 320;  // index, uid, uid again
inline constexpr std::size_t kReadWindow = 464;       // element bytes 0…463
inline constexpr std::size_t kAttributeBlockInElement = 15;
inline constexpr std::size_t kNameHeader = 4;
// The current-year word lies this many bytes before the first element of the array.
inline constexpr std::size_t kCurrentYearBeforeArray = 132;

// Every field the element layout documents, as the game stores it (raw internal bytes, signed
// words as signed).
struct Element {
  std::array<std::uint8_t, 15> positions{};        // all 0: a person with no playing position
  std::array<std::uint8_t, 54> attribute_block{};  // raw bytes, before any scaling
  std::uint16_t height = 0;
  std::int32_t value = 0;
  std::uint16_t rep_home = 0;
  std::uint16_t rep_current = 0;
  std::uint16_t rep_world = 0;
  std::uint16_t ca = 0;
  std::int16_t pa = 0;
  std::uint32_t index = 0;
  std::uint32_t uid = 0;
  std::optional<std::uint32_t> uid_again;  // the anchor's third word; the uid when unset
  std::uint64_t name_pointer = 0;
  // adaptability, ambition, loyalty, pressure, professionalism, sportsmanship, temperament, controversy
  std::array<std::uint8_t, 8> hidden{};
  std::uint16_t birth_year = 0;
  std::uint8_t birth_month = 0;
};

// The 45 visible attributes with their byte in the attribute block, in block order.
struct AttributeByte {
  std::string_view name;
  std::size_t block_offset;
};
extern const std::array<AttributeByte, 45> kAttributeBytes;
inline constexpr std::size_t kFootLeftInBlock = 24;
inline constexpr std::size_t kFootRightInBlock = 25;
// Hidden keys in the order their bytes lie in the element.
extern const std::array<std::string_view, 8> kHiddenKeysInElementOrder;

// Sets the raw byte of a visible attribute by name; false when the name is not in the layout.
bool set_attribute(Element& element, std::string_view name, std::uint8_t raw);

// A plausible outfield player with the given anchor, positions, attributes and the rest filled.
Element sample_player(std::uint32_t index, std::uint32_t uid);

// Writes the documented fields into out[0…967]; bytes the layout does not name are left as
// they are (so a caller can pre-fill noise). out must hold at least 968 bytes.
void write_element(std::span<std::uint8_t> out, const Element& element);

// A whole element with every undocumented byte 0.
std::vector<std::uint8_t> element_bytes(const Element& element);

// The first `length` bytes of the element: the read window (464) or a shortened one.
std::vector<std::uint8_t> element_window(const Element& element, std::size_t length = kReadWindow);

// The structure a name pointer points at: a 4-byte header, the text, a terminating zero byte or
// unit, then zero padding up to at least `total` bytes (96 is what the reader fetches).
std::vector<std::uint8_t> name_block_utf8(std::string_view text, std::size_t total = 96);
std::vector<std::uint8_t> name_block_utf16(std::u16string_view text, std::size_t total = 96);
// Header followed by exactly these text bytes, nothing appended (no terminator, no padding).
std::vector<std::uint8_t> name_block_raw(std::span<const std::uint8_t> text_bytes);

// Little-endian stores used by the fixture writers.
void put_u16(std::span<std::uint8_t> out, std::size_t at, std::uint16_t value);
void put_u32(std::span<std::uint8_t> out, std::size_t at, std::uint32_t value);
void put_u64(std::span<std::uint8_t> out, std::size_t at, std::uint64_t value);

}  // namespace quorvane::fixtures
