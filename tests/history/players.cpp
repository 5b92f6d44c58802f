/*
 * Makes up player records for the history tests and turns one read into a later one. The values of
 * a new read come from one generator seeded by the caller, so the order of the draws is part of
 * the result: a draw added in the middle changes what follows it. Development draws nothing at
 * random and goes by position in the list, not by uid. Special cases such as a missing name or
 * birth year fall on fixed positions, so a read must be long enough to contain them.
 */
#include "players.hpp"

#include <memory>
#include <random>
#include <string>

namespace quorvane::testing {

namespace {

std::shared_ptr<const reader::ByteMap::Names> visible_names() {
  static const auto names = [] {
    auto list = std::make_shared<reader::ByteMap::Names>();
    for (const char* n : {"Acceleration", "Agility", "Balance", "Bravery", "Composure", "Concentration", "Corners",
                          "Crossing", "Decisions", "Determination", "Dribbling", "Finishing", "FirstTouch", "Flair",
                          "FreeKicks", "Heading", "JumpingReach", "Leadership", "LongShots", "Marking", "NaturalFitness",
                          "OffTheBall", "Pace", "Passing", "PenaltyTaking", "Positioning", "Stamina", "Strength",
                          "Tackling", "Teamwork", "Technique", "Vision", "WorkRate"}) {
      list->emplace_back(n);
    }
    return std::shared_ptr<const reader::ByteMap::Names>(std::move(list));
  }();
  return names;
}

std::shared_ptr<const reader::ByteMap::Names> hidden_names() {
  static const auto names = std::make_shared<const reader::ByteMap::Names>(
      reader::ByteMap::Names{"adaptability", "ambition", "controversy", "loyalty", "pressure", "professionalism",
                             "sportsmanship", "temperament"});
  return names;
}

}  // namespace

// A player takes all his draws before the next one starts, and neither count nor year alters them,
// so a shorter read with the same seed and first uid has the same players as the beginning of a
// longer one.
std::vector<reader::PlayerRecord> make_read(std::size_t count, std::uint32_t seed, std::uint32_t first_uid,
                                            std::uint32_t year) {
  std::mt19937 rng(seed);
  const auto roll = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::vector<reader::PlayerRecord> players;
  players.reserve(count);
  std::vector<std::uint8_t> attrs(visible_names()->size());
  std::vector<std::uint8_t> hidden(hidden_names()->size());
  for (std::size_t i = 0; i < count; ++i) {
    reader::PlayerRecord p;
    p.index = static_cast<std::uint32_t>(10 + 3 * i);
    p.uid = first_uid + static_cast<std::uint32_t>(i);
    for (auto& a : attrs) a = static_cast<std::uint8_t>(roll(1, 20));
    for (auto& h : hidden) h = static_cast<std::uint8_t>(roll(1, 20));
    p.attrs = reader::ByteMap(visible_names(), attrs);
    p.hidden = reader::ByteMap(hidden_names(), hidden);
    // The right side of an assignment is evaluated first, so the value is drawn before the slot it
    // goes to.
    p.positions[static_cast<std::size_t>(roll(0, 14))] = static_cast<std::uint8_t>(roll(15, 20));
    p.ca = static_cast<std::uint16_t>(roll(40, 170));
    // Position 5 and each 97th after it get a negative value from -95 to -1. Elsewhere pa is at
    // least ca, which stops at 170 and so keeps the range up to 190 valid.
    p.pa = static_cast<std::int16_t>(i % 97 == 5 ? -roll(1, 95) : roll(p.ca, 190));
    switch (i % 50) {
      case 7: break;  // the name could not be read
      case 8: p.name = "Jo \"Quote\" O\\Back"; break;
      default: p.name = "Player " + std::to_string(p.uid) + " Ærøskøbing";
    }
    p.value = static_cast<std::uint32_t>(roll(0, 90'000'000));
    p.height = static_cast<std::uint16_t>(roll(160, 205));
    p.rep_world = static_cast<std::uint16_t>(roll(0, 10000));
    p.rep_home = static_cast<std::uint16_t>(roll(0, 10000));
    p.rep_current = static_cast<std::uint16_t>(roll(0, 10000));
    p.birth_year = i % 61 == 3 ? 0 : static_cast<std::uint16_t>(year - static_cast<std::uint32_t>(roll(15, 38)));
    p.birth_month = static_cast<std::uint8_t>(roll(1, 12));
    p.age = reader::player_age(p.birth_year, year);
    if (i % 83 == 4) p.age = 99;  // an age that does not follow from the birth year is kept as it was
    p.foot_left = static_cast<std::uint8_t>(roll(1, 20));
    p.foot_right = static_cast<std::uint8_t>(roll(1, 20));
    p.name_pointer = 0x10000 + i * 64;
    players.push_back(std::move(p));
  }
  return players;
}

std::vector<reader::PlayerRecord> develop(std::vector<reader::PlayerRecord> players, std::size_t every,
                                          std::uint32_t year) {
  for (std::size_t i = 0; i < players.size(); ++i) {
    auto& p = players[i];
    if (p.age != 99) p.age = reader::player_age(p.birth_year, year);
    // With every at 0 the players only age; that test comes first because i % 0 is undefined.
    if (every == 0 || i % every != 0) continue;
    // The gain runs from 1 to 7 by position: position 0 gains 1 and position 50 gains 2, as 50 % 7
    // is 1.
    p.ca = static_cast<std::uint16_t>(p.ca + 1 + i % 7);
    p.value += 250'000;
    const auto pace = p.attrs.get("Pace").value_or(10);
    // A Pace of 20 drops to 19, so the value changes for each developed player and stays within 1
    // to 20.
    p.attrs.insert_or_assign("Pace", static_cast<std::uint8_t>(pace == 20 ? 19 : pace + 1));
  }
  return players;
}

reader::PlayerRecord without_pointer(reader::PlayerRecord record) {
  record.name_pointer = 0;
  return record;
}

}  // namespace quorvane::testing
