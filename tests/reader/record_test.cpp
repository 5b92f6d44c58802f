/*
 * Checks how one element window becomes a PlayerRecord and how a player's name is read from behind
 * its pointer. The decoding tests change single fields of a plain element, decode it with the
 * anchor at byte 320 and compare the result; separate tests cover the sorted ByteMap, the shared
 * attribute layout, ages and name shortening. The name tests place blocks in fake memory and
 * follow pointers to them: text is tried as single-byte first and as two-byte units if that gives
 * nothing, and both work on one 96-byte read.
 */
#include "reader/record.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

#include "fixtures/element_builder.hpp"
#include "support/memory_fixture.hpp"

namespace quorvane::reader {
namespace {

using fixtures::Element;

// A valid starting point with a nonzero uid and mostly nonzero positions. Each test changes just
// what it is about, so a failure points at that field.
Element plain_element() {
  Element e;
  e.positions = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 20};
  e.index = 4711;
  e.uid = 0x0ABC'DEF1;
  return e;
}

// A smaller window cuts bytes off the end while the anchor stays at 320.
std::optional<PlayerRecord> decode(const Element& e, std::size_t window = kWindowLength) {
  return decode_record(fixtures::element_window(e, window), 320);
}

TEST(DecodeRecord, NeedsTheWholeWindowUpToTheBirthMonth) {
  const auto e = plain_element();
  // The last byte needed is 320 + 134 = 454, so a window of 454 bytes ends one short and 455 is
  // the smallest that decodes.
  EXPECT_FALSE(decode(e, 454).has_value());
  EXPECT_TRUE(decode(e, 455).has_value());
  EXPECT_FALSE(decode(e, 0).has_value());
  const auto window = fixtures::element_window(e);
  // The record reaches 320 bytes back from the anchor, so at 319 its first byte would lie before
  // the window.
  EXPECT_FALSE(decode_record(window, 319).has_value());
  EXPECT_FALSE(decode_record(window, window.size()).has_value());
  // Adding 134 to the largest size_t wraps round to 133, which looks like a position inside the
  // window. The bounds check has to refuse this anchor all the same.
  EXPECT_FALSE(decode_record(window, ~std::size_t{0}).has_value());
  // An anchor further in works as long as anchor + 134 lies inside.
  std::vector<std::uint8_t> padded(8 + window.size(), 0xEE);
  std::copy(window.begin(), window.end(), padded.begin() + 8);
  // Equal records show that offsets are taken from the anchor and that none of the 0xEE padding is
  // picked up.
  EXPECT_EQ(decode_record(padded, 328), decode_record(window, 320));
}

// The values differ from one another and fill high and low bytes differently, so a swapped field
// or a wrong byte order shows. Some are far from realistic, such as a height of 0xBEEF, and must
// still come through unchanged.
TEST(DecodeRecord, TakesEveryFieldFromItsDocumentedPlace) {
  Element e = plain_element();
  e.height = 0xBEEF;
  e.value = 0x0123'4567;
  e.rep_home = 0x1111;
  e.rep_current = 0x2222;
  e.rep_world = 0x3333;
  e.ca = 0xC0DE;
  e.pa = 0x1234;
  e.name_pointer = 0x0000'7FAB'CDEF'0120;
  e.uid_again = 0x0777'7777;  // only the search looks at it
  e.birth_year = 1987;
  e.birth_month = 11;
  const auto record = decode(e);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->index, 4711u);
  EXPECT_EQ(record->uid, 0x0ABC'DEF1u);
  EXPECT_EQ(record->positions, e.positions);
  EXPECT_EQ(record->height, 0xBEEF);
  EXPECT_EQ(record->value, 0x0123'4567u);
  EXPECT_EQ(record->rep_home, 0x1111);
  EXPECT_EQ(record->rep_current, 0x2222);
  EXPECT_EQ(record->rep_world, 0x3333);
  EXPECT_EQ(record->ca, 0xC0DE);
  EXPECT_EQ(record->pa, 0x1234);
  // The pointer is stored as found; decoding does not follow it.
  EXPECT_EQ(record->name_pointer, 0x0000'7FABCDEF'0120u);
  EXPECT_EQ(record->birth_year, 1987);
  EXPECT_EQ(record->birth_month, 11);
  // Decoding leaves name and age empty even though a pointer and a birth year are present. Both
  // need something from outside the window: the name's memory and the game's current year.
  EXPECT_EQ(record->name, std::nullopt);
  EXPECT_EQ(record->age, 0);
}

// A negative value becomes 0, while a negative pa keeps its sign: the word 0xFFB5 is 65461 - 65536
// = -75.
TEST(DecodeRecord, SignedWords) {
  struct Case {
    std::int32_t value_word;
    std::int16_t pa_word;
    std::uint32_t value;
    std::int16_t pa;
  };
  const Case cases[] = {
      {-1, static_cast<std::int16_t>(0xFFB5), 0, -75},
      {INT32_MIN, INT16_MIN, 0, INT16_MIN},
      {INT32_MAX, INT16_MAX, INT32_MAX, INT16_MAX},
      {0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    Element e = plain_element();
    e.value = c.value_word;
    e.pa = c.pa_word;
    const auto record = decode(e);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->value, c.value) << c.value_word;
    EXPECT_EQ(record->pa, c.pa) << c.pa_word;
  }
}

// One attribute at a time is set to raw 98, which scales to 20, while the zeros around it scale to
// 1. A name tied to the wrong byte therefore shows up twice, as a missing 20 and as an unexpected
// one.
TEST(DecodeRecord, EachVisibleAttributeComesFromItsOwnByte) {
  for (const auto& attribute : fixtures::kAttributeBytes) {
    Element e = plain_element();
    e.attribute_block.fill(0);
    ASSERT_TRUE(fixtures::set_attribute(e, attribute.name, 98));
    const auto record = decode(e);
    ASSERT_TRUE(record.has_value());
    ASSERT_EQ(record->attrs.size(), 45u);
    for (const auto& [name, value] : record->attrs) {
      EXPECT_EQ(value, name == attribute.name ? 20 : 1) << "raw 98 in " << attribute.name << ", looking at " << name;
    }
    EXPECT_EQ(record->foot_left, 1);
    EXPECT_EQ(record->foot_right, 1);
  }
  Element feet = plain_element();
  // The feet sit in the same block but are fields of their own: raw 50 gives 10, raw 98 gives 20,
  // and no named attribute may change with them.
  feet.attribute_block.fill(0);
  feet.attribute_block[fixtures::kFootLeftInBlock] = 50;
  feet.attribute_block[fixtures::kFootRightInBlock] = 98;
  const auto record = decode(feet);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->foot_left, 10);
  EXPECT_EQ(record->foot_right, 20);
  for (const auto& [name, value] : record->attrs) EXPECT_EQ(value, 1) << name;
}

TEST(DecodeRecord, AttributesAreExactlyTheLayoutNamesInByteOrder) {
  const auto record = decode(plain_element());
  ASSERT_TRUE(record.has_value());
  std::vector<std::string> names;
  for (const auto& entry : record->attrs) names.emplace_back(entry.name);
  std::vector<std::string> expected;
  for (const auto& attribute : fixtures::kAttributeBytes) expected.emplace_back(attribute.name);
  // The fixture lists attributes by their place in the block and the record lists them by name, so
  // the expected names must be sorted before comparing.
  std::sort(expected.begin(), expected.end());  // std::string orders by unsigned byte
  EXPECT_EQ(names, expected);
  EXPECT_FALSE(record->attrs.contains("Eccentricity"));
  EXPECT_FALSE(record->attrs.contains("OffTheBall"));
}

// The raw value is divided by 5, rounded to the nearest whole number and held within 1 to 20. Raw
// 7 is 1.4 and gives 1, raw 8 is 1.6 and gives 2; raw 2 would round to 0 and is lifted to 1, and
// 255 would be 51 and is cut to 20.
TEST(DecodeRecord, ScalesVisibleAttributesAndFeetToOneToTwenty) {
  const std::pair<std::uint8_t, std::uint8_t> cases[] = {
      {0, 1}, {2, 1}, {3, 1}, {7, 1}, {8, 2}, {12, 2}, {13, 3}, {50, 10}, {52, 10}, {53, 11}, {97, 19}, {98, 20}, {255, 20},
  };
  for (const auto& [raw, scaled] : cases) {
    Element e = plain_element();
    fixtures::set_attribute(e, "Crossing", raw);
    fixtures::set_attribute(e, "Concentration", raw);
    e.attribute_block[fixtures::kFootLeftInBlock] = raw;
    e.attribute_block[fixtures::kFootRightInBlock] = raw;
    const auto record = decode(e);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->attrs.get("Crossing"), scaled) << int(raw);
    EXPECT_EQ(record->attrs.get("Concentration"), scaled) << int(raw);
    EXPECT_EQ(record->foot_left, scaled) << int(raw);
    EXPECT_EQ(record->foot_right, scaled) << int(raw);
  }
}

// Hidden values are already on the 1 to 20 scale, so raw 7 stays 7, where scaling would have made
// it 1.
TEST(DecodeRecord, HiddenAttributesAreClampedNotScaled) {
  const std::pair<std::uint8_t, std::uint8_t> cases[] = {{0, 1}, {1, 1}, {7, 7}, {20, 20}, {21, 20}, {255, 20}};
  for (const auto& [raw, clamped] : cases) {
    Element e = plain_element();
    e.hidden.fill(raw);
    const auto record = decode(e);
    ASSERT_TRUE(record.has_value());
    ASSERT_EQ(record->hidden.size(), 8u);
    for (const auto& [key, value] : record->hidden) EXPECT_EQ(value, clamped) << key << " raw " << int(raw);
  }
}

TEST(DecodeRecord, HiddenKeysFollowTheElementOrderAndListInKeyOrder) {
  Element e = plain_element();
  // The bytes 11 to 18 are distinct and within range, so clamping leaves them alone and each value
  // tells which byte it came from.
  for (std::size_t i = 0; i < 8; ++i) e.hidden[i] = static_cast<std::uint8_t>(11 + i);
  const auto record = decode(e);
  ASSERT_TRUE(record.has_value());
  const ByteMap expected{{"adaptability", 11}, {"ambition", 12},       {"loyalty", 13},     {"pressure", 14},
                         {"professionalism", 15}, {"sportsmanship", 16}, {"temperament", 17}, {"controversy", 18}};
  EXPECT_EQ(record->hidden, expected);
  std::vector<std::string> keys;
  for (const auto& entry : record->hidden) keys.emplace_back(entry.name);
  // The last byte in the element, controversy, moves to third place because iteration goes by
  // name.
  EXPECT_EQ(keys, (std::vector<std::string>{"adaptability", "ambition", "controversy", "loyalty", "pressure",
                                            "professionalism", "sportsmanship", "temperament"}));
}

TEST(ByteMap, KeepsNamesInByteOrderAndComparesByContent) {
  ByteMap map{{"b", 2}, {"a", 1}};
  // Uppercase B is byte 0x42 and sorts before lowercase a at 0x61. Assigning to the existing name
  // a replaces its value and adds no entry.
  EXPECT_TRUE(map.insert_or_assign("B", 3));
  EXPECT_TRUE(map.insert_or_assign("a", 9));
  std::vector<std::pair<std::string, int>> seen;
  for (const auto& [name, value] : map) seen.emplace_back(name, value);
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{{"B", 3}, {"a", 9}, {"b", 2}}));
  EXPECT_EQ(map.get("b"), 2);
  EXPECT_EQ(map.get("c"), std::nullopt);

  // A copy shares the names until it gains one of its own; the original is untouched.
  ByteMap copy = map;
  EXPECT_EQ(copy, map);
  EXPECT_TRUE(copy.insert_or_assign("c", 4));
  EXPECT_NE(copy, map);
  EXPECT_EQ(map.size(), 3u);
  EXPECT_EQ(copy.size(), 4u);
  // Equal values under different names must not compare equal, so names count as well as numbers.
  EXPECT_NE((ByteMap{{"a", 1}}), (ByteMap{{"b", 1}}));
  EXPECT_EQ(ByteMap{}, ByteMap{});

  ByteMap full;
  for (std::size_t i = 0; i < ByteMap::kCapacity; ++i) EXPECT_TRUE(full.insert_or_assign("k" + std::to_string(100 + i), 1));
  // A full map refuses a new name by returning false, but the next call can still change a name it
  // holds, since that needs no room.
  EXPECT_FALSE(full.insert_or_assign("new", 1));
  EXPECT_TRUE(full.insert_or_assign("k100", 7));
  EXPECT_EQ(full.size(), ByteMap::kCapacity);
  EXPECT_EQ(full.get("k100"), 7);
}

TEST(AttributeLayout, IsSortedByOffsetAndTheSameObjectForEveryThread) {
  const AttributeLayout* seen[4] = {};
  std::vector<std::thread> threads;
  // The capture refers to the array element itself, not to the loop variable, so it stays valid
  // after the iteration ends. Each thread writes its own slot, and the joins below come before the
  // slots are read.
  for (auto& slot : seen) threads.emplace_back([&slot] { slot = &attribute_layout(); });
  for (auto& t : threads) t.join();
  for (const auto* layout : seen) EXPECT_EQ(layout, seen[0]);
  const auto& layout = *seen[0];
  // Sizes must match before the loop indexes both lists. Comparing position by position then
  // checks the order as well as the entries.
  ASSERT_EQ(layout.size(), fixtures::kAttributeBytes.size());
  for (std::size_t i = 0; i < layout.size(); ++i) {
    EXPECT_EQ(layout[i].offset, fixtures::kAttributeBytes[i].block_offset);
    EXPECT_EQ(layout[i].name, fixtures::kAttributeBytes[i].name);
  }
}

// Birth year 0 gives age 0, not 2025, and a birth year after the current one gives 0 instead of
// wrapping. An age too large for 16 bits is capped: 100000 - 1 = 99999 becomes 65535.
TEST(PlayerAge, WholeYearsOrZero) {
  struct Case {
    std::uint16_t birth;
    std::uint32_t current;
    std::uint16_t age;
  };
  const Case cases[] = {{0, 2025, 0},    {2025, 2025, 0}, {2000, 2025, 25},   {2026, 2025, 0},
                        {1, 2025, 2024}, {1990, 2031, 41}, {65535, 2025, 0}, {1, 100000, 65535}};
  for (const auto& c : cases) EXPECT_EQ(player_age(c.birth, c.current), c.age) << c.birth << " in " << c.current;
}

TEST(ShortenName, KeepsFirstAndLastOfThreeOrMoreWords) {
  // One or two words come back untouched, with a double or no-break space between them kept. From
  // three words on, the first and last are joined by a single plain space, whatever separated
  // them; tabs, no-break and ideographic spaces all divide words.
  const std::pair<std::string, std::string> cases[] = {
      {"Ann Mary Lee", "Ann Lee"},
      {"Jo Ann Mary Lee", "Jo Lee"},
      {"Ann  Lee", "Ann  Lee"},
      {"Ann", "Ann"},
      {"", ""},
      {"  Ann   Mary\tLee  ", "Ann Lee"},
      {"Zoë María Kovač", "Zoë Kovač"},
      {"Ann\u00A0Mary\u3000Lee", "Ann Lee"},
      {"Ann\u00A0Lee", "Ann\u00A0Lee"},
      {"Łukasz Żółć Wiśniewski", "Łukasz Wiśniewski"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(shorten_name(text), expected) << text;
}

// ---- Names behind a pointer ----------------------------------------------------------------

constexpr std::uint64_t kNames = 0x2'0000'0000;

class PlayerName : public ::testing::Test {
 protected:
  testing::FakeMemory memory;
  // Must be declared after memory, because members are initialised in order of declaration. Tests
  // add further regions later and go on using this reference.
  std::vector<std::uint8_t>& region = memory.add_region(kNames, 0x10000);

  // Places a name structure in its own 256-byte slot and gives its address.
  std::uint64_t place(const std::vector<std::uint8_t>& block) {
    // The first block lands on kNames itself and the next 256 bytes on. A slot is wider than the
    // 96 bytes read per name, so a read does not run into its neighbour, and the region has room
    // for 256 blocks.
    const std::uint64_t at = next_;
    next_ += 256;
    std::copy(block.begin(), block.end(), region.begin() + static_cast<std::ptrdiff_t>(at - kNames));
    return at;
  }
  std::optional<std::string> name_of(const std::vector<std::uint8_t>& block) {
    // Every call uses up a fresh slot, so earlier names in the same test stay where they are.
    return read_player_name(memory, place(block));
  }
  std::vector<std::uint8_t> text_bytes(std::string_view text) { return {text.begin(), text.end()}; }

 private:
  std::uint64_t next_ = kNames;
};

TEST_F(PlayerName, SingleByteText) {
  using fixtures::name_block_utf8;
  EXPECT_EQ(name_of(name_block_utf8("Ann Mary Lee")), "Ann Mary Lee");  // shortening is a separate step
  EXPECT_EQ(name_of(name_block_utf8("  Zoë Kovač  ")), "Zoë Kovač");
  // Trimming covers Unicode spaces too, here a no-break, an em and an ideographic space.
  EXPECT_EQ(name_of(name_block_utf8("\u00A0\u2003Zoë\u3000")), "Zoë");
  EXPECT_EQ(name_of(name_block_utf8("O'Neil \"Q\" \\ Ó Sé")), "O'Neil \"Q\" \\ Ó Sé");
  EXPECT_EQ(name_of(name_block_utf8("A")), "A");
}

TEST_F(PlayerName, TwoByteText) {
  using fixtures::name_block_utf16;
  // 'Ł' is 41 01: the single-byte attempt meets the control byte 01 and gives way.
  EXPECT_EQ(name_of(name_block_utf16(u"Łukasz Żółć")), "Łukasz Żółć");
  // The first text byte is zero, so only the two-byte attempt can read it.
  EXPECT_EQ(name_of(name_block_utf16(u"Āsa Lind")), "Āsa Lind");
  // Two-byte text starting with an ASCII letter reads as that one letter: its zero high byte ends it.
  EXPECT_EQ(name_of(name_block_utf16(u"Ann Lee")), "A");
  // U+0100 is stored as 00 01, which makes the single-byte text empty. The emoji takes two units,
  // a surrogate pair, and must come out as one character.
  EXPECT_EQ(name_of(name_block_utf16(u"\u0100\U0001F600 \u0100")), "Ā😀 Ā");
  // The em space is stored as 03 20, so the control byte 03 stops the single-byte attempt, and the
  // spaces are trimmed after two-byte decoding.
  EXPECT_EQ(name_of(name_block_utf16(u"\u2003\u0100bc\u3000")), "Ābc");
}

TEST_F(PlayerName, UndecodableOrBlankTextGivesNothing) {
  using fixtures::name_block_raw;
  using fixtures::name_block_utf16;
  using fixtures::name_block_utf8;
  // The units are D800 and 0041: a high surrogate followed by a plain letter, so the pair is never
  // completed. The zero first byte rules out the single-byte reading.
  const std::uint8_t unpaired_high[] = {0x00, 0xD8, 0x41, 0x00, 0, 0};
  const std::uint8_t unpaired_low[] = {0x00, 0xDC, 0, 0};
  const std::uint8_t overlong_slash[] = {0xC0, 0xAF, 0, 0};
  const std::uint8_t surrogate_in_utf8[] = {0xED, 0xA0, 0x80, 0, 0};
  EXPECT_EQ(name_of(name_block_raw(unpaired_high)), std::nullopt);
  EXPECT_EQ(name_of(name_block_raw(unpaired_low)), std::nullopt);
  // Invalid as UTF-8 (overlong, encoded surrogate), so the two-byte attempt reads the units.
  EXPECT_EQ(name_of(name_block_raw(overlong_slash)), "\uAFC0");
  // Low byte first, ED A0 80 00 makes the units A0ED and 0080. U+0080 is accepted, so the check
  // for control characters does not extend to it.
  EXPECT_EQ(name_of(name_block_raw(surrogate_in_utf8)), "\uA0ED\u0080");
  // The bytes are 41 01 07 00: the single-byte attempt stops at 01, and the two-byte attempt then
  // meets U+0007 and fails as well.
  EXPECT_EQ(name_of(name_block_utf16(u"Ł\u0007")), std::nullopt);  // control character
  EXPECT_EQ(name_of(name_block_utf8(" ")), std::nullopt);           // trims to nothing twice over
  EXPECT_EQ(name_of(name_block_utf8("")), std::nullopt);
  EXPECT_EQ(name_of(name_block_utf16(u"\u3000\u00A0")), std::nullopt);
}

TEST_F(PlayerName, AtMostSixtyFourBytesOfSingleByteText) {
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-";  // 64
  auto block = fixtures::name_block_raw(text_bytes(letters + "abcdefghijklmnopqrstuvwxyzABCD"));  // 94, no zero
  EXPECT_EQ(name_of(block), letters);

  // The 64th byte is the lead byte of 'é' (C3 A9): the single-byte attempt fails and the two-byte
  // attempt decides, here reading the 46 units of the 92-byte text area.
  std::string cut(63, 'a');
  // The parts are joined at run time because a hex escape takes in all hex digits after it, and
  // the letter a is one. In total 63 + 1 + 28 = 92 bytes fill the text area.
  cut += "\xC3" + std::string(28, 'a');
  std::string expected;
  for (int i = 0; i < 31; ++i) expected += "\u6161";
  // The first 62 bytes give 31 units of 6161. Bytes 61 and C3 then form C361, and the last 28
  // bytes give 14 more units, 46 in all.
  expected += "\uC361";
  for (int i = 0; i < 14; ++i) expected += "\u6161";
  EXPECT_EQ(name_of(fixtures::name_block_raw(text_bytes(cut))), expected);

  // The same cut where the units do not decode either: A9 DC is an unpaired low surrogate.
  std::string undecodable(63, 'a');
  // The single-byte text again ends on C3, at byte 64. Unit 33 is made of A9 and DC, which is
  // DCA9, a low surrogate with no high one before it.
  undecodable += "\xC3\xA9\xDC" + std::string(26, 'a');
  EXPECT_EQ(name_of(fixtures::name_block_raw(text_bytes(undecodable))), std::nullopt);

  // A multi-byte character that ends exactly on the 64th byte is kept whole.
  std::string whole(62, 'b');
  whole += "é";
  EXPECT_EQ(name_of(fixtures::name_block_raw(text_bytes(whole + "zzzz"))), whole);
}

TEST_F(PlayerName, TwoByteTextStopsAfterSixtyFourUnits) {
  // Each unit is stored as 00 01, so the single-byte attempt finds empty text and the two-byte one
  // decides.
  std::u16string units(70, u'\u0100');
  auto block = fixtures::name_block_utf16(units);
  block.resize(4 + 92);  // the reader sees 92 bytes of text: 46 units, no terminator
  std::string expected;
  for (int i = 0; i < 46; ++i) expected += "Ā";
  EXPECT_EQ(name_of(block), expected);
}

TEST_F(PlayerName, PointerBoundsAreCheckedBeforeAnyRead) {
  // Memory is mapped below the lower bound, so a refusal there cannot be put down to an empty
  // address.
  memory.add_region(0xFFFF'0000, 0x10000);
  auto& high = memory.add_region(0x7F00'0000'0000 - 0x100, 0x1000);
  const auto block = fixtures::name_block_utf8("Ann Lee");
  // Valid names sit at the bounds and just past them.
  std::copy(block.begin(), block.end(), high.begin() + 0x100);
  std::copy(block.begin(), block.end(), high.begin() + 0x101 + 0x100);
  EXPECT_EQ(read_player_name(memory, 0x7F00'0000'0000), "Ann Lee");
  // Forgets the successful read at the upper bound, so the empty list checked below speaks for the
  // refused pointers alone.
  memory.clear_reads();
  const std::uint64_t refused[] = {0, 0xFFFF'FFFF, 0x7F00'0000'0001, ~std::uint64_t{0}};
  // The upper bound itself was accepted above; one past it is refused, as is the last address
  // below 0x1'0000'0000.
  for (const auto pointer : refused) EXPECT_EQ(read_player_name(memory, pointer), std::nullopt) << pointer;
  EXPECT_TRUE(memory.reads().empty());

  const auto at = place(block);
  EXPECT_EQ(at, 0x2'0000'0000u);
  EXPECT_EQ(read_player_name(memory, 0x2'0000'0000), "Ann Lee");
  ASSERT_EQ(memory.reads().size(), 1u);
  // One read fetches the 4-byte header and 92 bytes of text together.
  EXPECT_EQ(memory.reads()[0].length, 96u);
}

// The lower bound is inclusive, the counterpart of 0xFFFF'FFFF being refused.
TEST_F(PlayerName, LowestPlausiblePointerIsFollowed) {
  auto& low = memory.add_region(0x1'0000'0000, 0x1000);
  const auto block = fixtures::name_block_utf8("Ann Lee");
  std::copy(block.begin(), block.end(), low.begin());
  EXPECT_EQ(read_player_name(memory, 0x1'0000'0000), "Ann Lee");
}

TEST_F(PlayerName, FailedReadsGiveNothing) {
  memory.add_unreadable(0x3'0000'0000, 0x1000);
  EXPECT_EQ(read_player_name(memory, 0x3'0000'0010), std::nullopt);
  // Fewer than 96 readable bytes before the region ends: the read fails as a whole.
  const auto block = fixtures::name_block_utf8("Ann");
  // The header and the text Ann with its zero fit in these 8 bytes, so the name is complete in
  // memory and is still not returned.
  std::copy(block.begin(), block.begin() + 8, region.end() - 8);
  EXPECT_EQ(read_player_name(memory, kNames + 0x10000 - 8), std::nullopt);
}

// Hands back a fixed, possibly short transfer whatever was asked.
class FixedTransfer final : public MemorySource {
 public:
  explicit FixedTransfer(Bytes bytes) : bytes_(std::move(bytes)) {}
  // Address and length are ignored, so the name reader has to go by the size of what it receives.
  std::optional<Bytes> read(std::uint64_t, std::uint64_t) override { return bytes_; }
  std::vector<MemoryRegion> regions() override { return {}; }

 private:
  Bytes bytes_;
};

TEST(PlayerNameShortTransfer, UsesOnlyTheBytesHandedBack) {
  struct Case {
    Bytes transfer;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {{}, std::nullopt},
      {{1, 2, 3, 4}, std::nullopt},              // header only
      {{1, 2, 3, 4, 'Q'}, "Q"},                  // one text byte
      {{1, 2, 3, 4, 0}, std::nullopt},           // a zero byte and too short for a unit
      {{1, 2, 3, 4, 0, 1}, "Ā"},                 // one unit
      {{1, 2, 3, 4, 0, 1, 0}, "Ā"},              // a dangling byte is not a unit
      {{1, 2, 3, 4, 'J', 'o', ' '}, "Jo"},
  };
  for (const auto& c : cases) {
    FixedTransfer source(c.transfer);
    // The pointer just has to pass the bounds check. Without a zero byte, the end of the transfer
    // ends the text, as in the Q and Jo cases.
    EXPECT_EQ(read_player_name(source, 0x2'0000'0000), c.name) << c.transfer.size();
  }
}

}  // namespace
}  // namespace quorvane::reader
