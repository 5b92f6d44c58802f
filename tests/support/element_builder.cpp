/*
 * Builds the byte image of a player element for tests: a filled Element is written at fixed
 * offsets, either into a caller's buffer or into a new zeroed one that can be cut to a window.
 * Separate helpers make the name blocks that a name pointer refers to.
 */
#include "support/element_builder.hpp"

#include <algorithm>

namespace quorvane::fixtures {

// Offsets count from the start of the attribute block, so Vision at 10 is element byte 15 + 10 =
// 25. The numbers skip 24 and 25, which are the feet, and also 6, 31, 41, 44 and 47 to 49.
const std::array<AttributeByte, 45> kAttributeBytes{{
    {"Crossing", 0},       {"Dribbling", 1},     {"Finishing", 2},      {"Heading", 3},
    {"LongShots", 4},      {"Marking", 5},       {"Passing", 7},        {"PenaltyTaking", 8},
    {"Tackling", 9},       {"Vision", 10},       {"Handling", 11},      {"AerialReach", 12},
    {"CommandOfArea", 13}, {"Communication", 14}, {"Kicking", 15},      {"Throwing", 16},
    {"Anticipation", 17},  {"Decisions", 18},    {"OneOnOnes", 19},     {"Positioning", 20},
    {"Reflexes", 21},      {"FirstTouch", 22},   {"Technique", 23},     {"Flair", 26},
    {"Corners", 27},       {"Teamwork", 28},     {"WorkRate", 29},      {"LongThrows", 30},
    {"RushingOut", 32},    {"TendencyToPunch", 33}, {"Acceleration", 34}, {"FreeKicks", 35},
    {"Strength", 36},      {"Stamina", 37},      {"Pace", 38},          {"JumpingReach", 39},
    {"Leadership", 40},    {"Balance", 42},      {"Bravery", 43},       {"Aggression", 45},
    {"Agility", 46},       {"NaturalFitness", 50}, {"Determination", 51}, {"Composure", 52},
    {"Concentration", 53},
}};

const std::array<std::string_view, 8> kHiddenKeysInElementOrder{
    "adaptability", "ambition", "loyalty", "pressure", "professionalism", "sportsmanship", "temperament",
    "controversy"};

// Stores the lowest byte first whatever the host's byte order: 182 (0x00B6) becomes B6 00. Nothing
// checks the bounds, so out must reach at + 2.
void put_u16(std::span<std::uint8_t> out, std::size_t at, std::uint16_t value) {
  for (std::size_t i = 0; i < 2; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}
void put_u32(std::span<std::uint8_t> out, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}
void put_u64(std::span<std::uint8_t> out, std::size_t at, std::uint64_t value) {
  for (std::size_t i = 0; i < 8; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The name must match exactly, including case. A failed lookup leaves the element unchanged, and
// the feet cannot be set this way.
bool set_attribute(Element& element, std::string_view name, std::uint8_t raw) {
  for (const auto& attribute : kAttributeBytes) {
    if (attribute.name == name) {
      element.attribute_block[attribute.block_offset] = raw;
      return true;
    }
  }
  return false;
}

Element sample_player(std::uint32_t index, std::uint32_t uid) {
  Element e;
  e.positions = {1, 1, 1, 1, 1, 1, 1, 1, 1, 15, 20, 12, 1, 1, 1};
  for (std::size_t i = 0; i < e.attribute_block.size(); ++i) {
    // Values run from 30 to 89. Since 7 and 60 share no factor and the block has only 54 bytes,
    // this step gives no two offsets the same value, so a mixed-up offset shows. With index 0,
    // offset 9 gets 30 + 63 % 60 = 33.
    e.attribute_block[i] = static_cast<std::uint8_t>(30 + (i * 7 + index) % 60);
  }
  e.attribute_block[kFootLeftInBlock] = 40;
  e.attribute_block[kFootRightInBlock] = 100;
  e.height = 182;
  e.value = 1'250'000;
  e.rep_home = 4200;
  e.rep_current = 3900;
  e.rep_world = 2500;
  e.ca = 128;
  e.pa = 151;
  e.index = index;
  e.uid = uid;
  e.hidden = {12, 14, 15, 10, 17, 11, 13, 6};
  e.birth_year = 1999;
  e.birth_month = 7;
  return e;
}

void write_element(std::span<std::uint8_t> out, const Element& e) {
  std::copy(e.positions.begin(), e.positions.end(), out.begin());
  std::copy(e.attribute_block.begin(), e.attribute_block.end(), out.begin() + kAttributeBlockInElement);
  put_u16(out, 222, e.height);
  // The cast keeps the two's complement bits, so -1 is stored as FF FF FF FF.
  put_u32(out, 228, static_cast<std::uint32_t>(e.value));
  put_u16(out, 270, e.rep_home);
  put_u16(out, 272, e.rep_current);
  put_u16(out, 274, e.rep_world);
  put_u16(out, 276, e.ca);
  put_u16(out, 278, static_cast<std::uint16_t>(e.pa));
  put_u32(out, 320, e.index);
  put_u32(out, 324, e.uid);
  // Setting uid_again to another value gives an anchor whose two uid words disagree.
  put_u32(out, 328, e.uid_again.value_or(e.uid));
  put_u64(out, 376, e.name_pointer);
  std::copy(e.hidden.begin(), e.hidden.end(), out.begin() + 424);
  put_u16(out, 450, e.birth_year);
  out[454] = e.birth_month;
}

std::vector<std::uint8_t> element_bytes(const Element& element) {
  std::vector<std::uint8_t> bytes(kElementSize, 0);
  write_element(bytes, element);
  return bytes;
}

std::vector<std::uint8_t> element_window(const Element& element, std::size_t length) {
  // The whole element is built first because write_element reaches byte 454 whatever length is.
  // The resize then cuts it, or adds zeros past 968.
  auto bytes = element_bytes(element);
  bytes.resize(length);
  return bytes;
}

std::vector<std::uint8_t> name_block_utf8(std::string_view text, std::size_t total) {
  // A text of 3 bytes makes 4 + 3 + 1 = 8 bytes before padding. One too long for total makes the
  // block larger and is not cut.
  std::vector<std::uint8_t> block(kNameHeader, 0xAB);
  for (const char c : text) block.push_back(static_cast<std::uint8_t>(c));
  block.push_back(0);
  if (block.size() < total) block.resize(total, 0);
  return block;
}

std::vector<std::uint8_t> name_block_utf16(std::u16string_view text, std::size_t total) {
  std::vector<std::uint8_t> block(kNameHeader, 0xAB);
  for (const char16_t unit : text) {
    block.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    block.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  block.push_back(0);
  block.push_back(0);
  // With total at 96, a text of 45 units fits exactly: 4 + 90 + 2.
  if (block.size() < total) block.resize(total, 0);
  return block;
}

std::vector<std::uint8_t> name_block_raw(std::span<const std::uint8_t> text_bytes) {
  std::vector<std::uint8_t> block(kNameHeader + text_bytes.size(), 0xAB);
  std::copy(text_bytes.begin(), text_bytes.end(), block.begin() + kNameHeader);
  return block;
}

}  // namespace quorvane::fixtures
