/*
 * Checks the binary form of a batch of players byte by byte, and the base64 encoder next to it.
 * One pair of sample players feeds the three batch tests, which use it whole, cut to one renamed
 * player, or with the keys of the second changed. The encoder appends to a string the caller owns
 * and reports by its return value whether the batch could be written.
 */
#include "protocol/columnar.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane::protocol {
namespace {

using reader::ByteMap;
using reader::PlayerRecord;

// Builds the string value by value, so zero bytes stay in it; a plain literal converted to a
// string would end at the first one.
std::string bytes(std::initializer_list<unsigned> values) {
  std::string out;
  for (const unsigned value : values) out += static_cast<char>(value);
  return out;
}

std::vector<PlayerRecord> two_players() {
  // The uid has four different bytes, so a wrong byte order shows: 0x01020304 must come out as 4,
  // 3, 2, 1.
  PlayerRecord first{.index = 1, .uid = 0x01020304, .attrs = ByteMap{{"Pace", 15}, {"B", 4}},
                     .positions = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, .ca = 150, .pa = -1,
                     .name = "Zo\xC3\xAB", .value = 1'000'000, .height = 180, .rep_world = 1, .rep_home = 2,
                     .rep_current = 3, .birth_year = 2000, .birth_month = 5, .age = 26, .foot_left = 20,
                     .foot_right = 7, .hidden = ByteMap{{"loyalty", 7}}};
  // No name, no value, no height, no positions: every other field as a fresh record has it.
  PlayerRecord second;
  second.index = 2;
  second.uid = 5;
  // Same keys as the first player but listed in another order; the expected attribute bytes 4, 15,
  // 1, 2 put B before Pace for both.
  second.attrs = ByteMap{{"B", 1}, {"Pace", 2}};
  second.ca = 1;
  second.pa = 2;
  second.hidden = ByteMap{{"loyalty", 20}};
  return {first, second};
}

// Written out by hand from the layout in docs/read-wire.md.
TEST(ColumnarBatch, BytesFollowTheDocumentedLayout) {
  // Each column holds both players' values before the next column starts, and is filled with zeros
  // to a multiple of four bytes: the keys take 2 + 5 + 8 = 15 bytes plus one, the positions 30
  // plus two. Name lengths count UTF-16 units, so the first name has length 3 but fills 4 bytes,
  // and 0xFFFF marks the missing name.
  const std::string expected =
      std::string("QRB1") + bytes({2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0}) +  // count, keys, name bytes
      bytes({1, 'B', 4, 'P', 'a', 'c', 'e', 7, 'l', 'o', 'y', 'a', 'l', 't', 'y', 0}) +  // keys, padded
      bytes({1, 0, 0, 0, 2, 0, 0, 0}) +                                             // index
      bytes({4, 3, 2, 1, 5, 0, 0, 0}) +                                             // uid
      bytes({0x40, 0x42, 0x0F, 0, 0, 0, 0, 0}) +                                    // value
      bytes({150, 0, 1, 0}) +                                                       // ca
      bytes({0xFF, 0xFF, 2, 0}) +                                                   // pa
      bytes({180, 0, 0, 0}) +                                                       // height
      bytes({1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}) +                                 // reputations
      bytes({0xD0, 0x07, 0, 0}) +                                                   // birth year
      bytes({26, 0, 0, 0}) +                                                        // age
      bytes({3, 0, 0xFF, 0xFF}) +                                                   // name lengths
      bytes({5, 0, 0, 0, 20, 0, 0, 0, 7, 0, 0, 0}) +                                // month, feet
      bytes({4, 15, 1, 2}) +                                                        // attributes
      bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,                     // positions
             0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}) +
      bytes({7, 20, 0, 0}) +                                                        // hidden
      bytes({'Z', 'o', 0xC3, 0xAB});                                                // names
  std::string out;
  ASSERT_TRUE(append_columnar_batch(out, two_players()));
  EXPECT_EQ(out, expected);
}

TEST(ColumnarBatch, NamesCarryWhatTheirJsonCarries) {
  struct Case {
    std::string name;
    std::string block;
    unsigned units;
  };
  const Case cases[] = {
      {"A\xC3(", "A\xEF\xBF\xBD(", 3},  // a byte that is not UTF-8 becomes U+FFFD
      {"\xF0\x9F\xA6\x8A", "\xF0\x9F\xA6\x8A", 2},  // outside the first plane: two UTF-16 units
      {"\xD0\x94\xCE\x9D", "\xD0\x94\xCE\x9D", 2},
  };
  for (const auto& c : cases) {
    auto players = two_players();
    players.resize(1);
    players[0].name = c.name;
    std::string out;
    ASSERT_TRUE(append_columnar_batch(out, players));
    // The name byte count follows the four-byte tag and three four-byte counts, hence offset 16.
    EXPECT_EQ(out.substr(16, 4), bytes({static_cast<unsigned>(c.block.size()), 0, 0, 0})) << c.name;
    // The names come last and are padded too: a block of 5 bytes takes 8, so it starts 8 from the
    // end.
    EXPECT_EQ(out.substr(out.size() - ((c.block.size() + 3) & ~3u), c.block.size()), c.block) << c.name;
  }
}

TEST(ColumnarBatch, PlayersWithDifferentKeysStayJson) {
  auto players = two_players();
  players[1].hidden = ByteMap{{"ambition", 3}};
  // Text already in the output shows that a refused batch leaves it untouched.
  std::string out = "kept";
  EXPECT_FALSE(append_columnar_batch(out, players));
  EXPECT_EQ(out, "kept");
}

TEST(ColumnarBatch, Base64) {
  // Covers inputs with two, one and no padding signs; 0xFB 0xFF splits into 62, 63 and 60,
  // reaching both non-alphanumeric digits.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {bytes({0xFB, 0xFF}), "+/8="}};
  for (const auto& [in, out] : cases) EXPECT_EQ(to_base64(in), out);
}

}  // namespace
}  // namespace quorvane::protocol
