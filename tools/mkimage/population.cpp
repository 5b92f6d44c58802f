/*
 * Builds invented people, field by field, from random draws and turns a finished person's name
 * into the bytes a name pointer leads to. Players get an ability first, and potential, attributes,
 * value and reputation are then derived from it and the drawn role; staff get a much thinner
 * record. Both take their names from the syllable tables, through the same assembly code. The
 * functions share one Random, whose state moves on with each draw, so adding, removing or
 * reordering a draw changes what later fields and later people receive. Name serialisation draws
 * nothing and depends only on the text and form stored in the person.
 */
#include "population.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace quorvane::mkimage {
namespace {

using namespace std::string_view_literals;

// ---- Names ------------------------------------------------------------------------------------

// The syllables of one writing system: given names are a start and an end, family names either a
// start and an end or one of the whole names.
struct Script {
  // The spans only view the constant arrays below and own nothing. Both given-name lists must be
  // non-empty, because Random::pick on an empty span ends in a modulo by zero.
  std::span<const std::string_view> given_starts;
  std::span<const std::string_view> given_ends;
  // Empty for a script that has whole family names only; when it is filled, family_ends must be
  // filled too.
  std::span<const std::string_view> family_starts;
  std::span<const std::string_view> family_ends;
  std::span<const std::string_view> families;
  // May be empty, in which case make_name puts another given name in the middle.
  std::span<const std::string_view> particles;
};

constexpr std::string_view kLatinGivenStarts[] = {"Al", "Ben", "Car", "Da",  "El",  "Fer", "Gio", "Hu", "I",  "Jo", "Ka",
                                                  "Lu", "Ma",  "Ni",  "O",   "Pa",  "Ra",  "Se",  "To", "Va", "Yo", "Ze",
                                                  "Zoë", "Jé", "Ása", "Ève", "Øy",  "Ñu",  "Çe",  "Le", "Ro"};
constexpr std::string_view kLatinGivenEnds[] = {"n",  "vo",  "ra", "el",    "o",    "as",   "io",    "ric", "an", "us",
                                                "e",  "ton", "mir", "lon",  "rémi", "ndré", "stian", "ke",  "lia", "ri"};
constexpr std::string_view kLatinFamilyStarts[] = {"Bran", "Cal", "Dor",  "Est", "Fal", "Gar", "Hol", "Ivan", "Kor", "Lind",
                                                   "Mar",  "Nor", "Ost",  "Pel", "Quin", "Ros", "Sal", "Tor", "Ul", "Ver",
                                                   "Wes",  "Zan", "Mül",  "Bjør", "Gonçal", "Núñ", "O'Br", "Åk"};
constexpr std::string_view kLatinFamilyEnds[] = {"dez", "ström", "ović", "inho", "sson", "ek",  "ard",   "elli", "ez", "berg",
                                                 "ski", "aki",   "ou",   "ley",  "ton",  "ier", "ien",   "ago",  "-Smith", "er"};
constexpr std::string_view kLatinParticles[] = {"da", "de", "van", "van der", "dos", "di", "el", "Mac"};

// Two-byte names open with a letter from U+0100 up: its UTF-16 form has a control byte or a zero
// byte in the first unit, so only the two-byte reading gets it right.
constexpr std::string_view kEuropeanStarts[] = {"Ło", "Ša", "Žel", "Čes", "Ře", "Őr", "İl", "Ğü", "Śla", "Đu"};
constexpr std::string_view kEuropeanEnds[] = {"tr", "na", "ko", "mir", "sz", "ek", "an", "os", "via", "ša"};
constexpr std::string_view kEuropeanFamilies[] = {"Nowak", "Šimić", "Dvořák", "Yılmaz", "Łęcki",
                                                  "Zając", "Kovač", "Öztürk", "Horváth", "Đurić"};
constexpr std::string_view kCyrillicStarts[] = {"Дми", "Але", "Ива", "Оле", "Сер", "Вла", "Ники", "Бо"};
constexpr std::string_view kCyrillicEnds[] = {"трий", "ксей", "н", "г", "гей", "димир", "та", "рис"};
constexpr std::string_view kCyrillicFamilyStarts[] = {"Пет", "Ива", "Соко", "Смир", "Вол", "Каза"};
constexpr std::string_view kCyrillicFamilyEnds[] = {"ров", "нов", "лов", "ков", "енко", "чук"};
constexpr std::string_view kGreekStarts[] = {"Νίκ", "Γιά", "Κώσ", "Δημ", "Γιώρ", "Σπύ"};
constexpr std::string_view kGreekEnds[] = {"ος", "ννης", "τας", "ήτρης", "γος", "ρος"};
constexpr std::string_view kGreekFamilies[] = {"Σαμαράς", "Παππάς", "Οικονόμου", "Γεωργίου", "Καραγιάννης"};

constexpr Script kLatin{kLatinGivenStarts, kLatinGivenEnds, kLatinFamilyStarts, kLatinFamilyEnds, {}, kLatinParticles};
// One row is picked with equal chance for a two-byte name. The first row mixes its whole family
// names with the Latin syllable pairs, the second has pairs only and the third whole names only.
constexpr Script kWideScripts[] = {
    {kEuropeanStarts, kEuropeanEnds, kLatinFamilyStarts, kLatinFamilyEnds, kEuropeanFamilies, kLatinParticles},
    {kCyrillicStarts, kCyrillicEnds, kCyrillicFamilyStarts, kCyrillicFamilyEnds, {}, {}},
    {kGreekStarts, kGreekEnds, {}, {}, kGreekFamilies, {}},
};

std::string join(std::string_view a, std::string_view b) {
  std::string out(a);
  out += b;
  return out;
}

std::string given_name(Random& random, const Script& script) {
  return join(random.pick(script.given_starts), random.pick(script.given_ends));
}

std::string family_name(Random& random, const Script& script) {
  // The order of the tests matters: the coin is tossed only when a script offers both kinds, so
  // Latin, Cyrillic and Greek names spend no draw here, and an empty list is not picked from.
  const bool whole = !script.families.empty() && (script.family_starts.empty() || random.chance(0.5));
  if (whole) return std::string(random.pick(script.families));
  return join(random.pick(script.family_starts), random.pick(script.family_ends));
}

// ---- Football data ----------------------------------------------------------------------------

// The 15 position bytes in the element's order: GK, DCL, DC, DCR, DL, DR, WBL, WBR, DMCL, DMC,
// DMCR, MCL, STC, STCL, STCR.
enum Role { kGoalkeeper, kCentreBack, kFullBack, kHolding, kMidfield, kStriker };

struct RoleShape {
  std::array<std::uint8_t, 15> home;   // the natural positions
  std::array<std::uint8_t, 15> near;   // positions a player of this role often knows as well
  std::array<std::string_view, 6> key;  // attributes this role leans on
};

// Looked up by Role value, so the rows must stay in the order of the enumerators, and a new role
// needs a row here as well as a share in draw_role. The key names are compared as text with those
// in fixtures::kAttributeBytes; one that matches nothing there has no effect.
constexpr std::array<RoleShape, 6> kRoles{{
    {{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, {"Handling", "Reflexes", "OneOnOnes", "AerialReach", "CommandOfArea", "Kicking"}},
    {{0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0}, {"Heading", "Marking", "Tackling", "Positioning", "JumpingReach", "Strength"}},
    {{0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}, {"Crossing", "Tackling", "Pace", "Stamina", "Acceleration", "WorkRate"}},
    {{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0}, {0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}, {"Tackling", "Passing", "Positioning", "Anticipation", "Teamwork", "Decisions"}},
    {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 1, 1, 1}, {"Passing", "Vision", "FirstTouch", "Technique", "Decisions", "Teamwork"}},
    {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}, {"Finishing", "Dribbling", "Pace", "Acceleration", "Composure", "Heading"}},
}};

constexpr std::array kGoalkeeping{"Handling"sv, "AerialReach"sv, "CommandOfArea"sv, "Communication"sv, "Kicking"sv,
                                  "Throwing"sv, "OneOnOnes"sv, "Reflexes"sv, "RushingOut"sv, "TendencyToPunch"sv};
// A goalkeeper gets a reduced level for these. Names in neither this list nor kGoalkeeping, such
// as Pace or Decisions, use the common draw for all roles.
constexpr std::array kOutfieldSkills{"Crossing"sv, "Dribbling"sv, "Finishing"sv, "Heading"sv, "LongShots"sv,
                                     "Marking"sv, "Passing"sv, "PenaltyTaking"sv, "Tackling"sv, "FirstTouch"sv,
                                     "Technique"sv, "Corners"sv, "FreeKicks"sv, "LongThrows"sv, "Flair"sv};

// The attribute block bytes the reader skips still hold something in a real element.
constexpr std::array<std::size_t, 7> kUnreadBlockBytes{6, 31, 41, 44, 47, 48, 49};

// Turns a level of 1 to 20 into a raw byte at five steps per level, plus a jitter of up to two.
// Level 12.4 gives 62 and so 60 to 64; level 20 gives 98 to 102, cut to 100. Callers may pass
// normal draws that fall outside the range, since the level is clamped first.
std::uint8_t raw_for_level(Random& random, double level) {
  const double clamped = std::clamp(level, 1.0, 20.0);
  return static_cast<std::uint8_t>(std::clamp<std::int64_t>(std::lround(clamped * 5.0) + random.between(-2, 2), 0, 100));
}

template <class Names>
bool contains(const Names& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// One draw is held against running totals, so the shares are the differences: 9% goalkeepers, 18%
// centre-backs, 16% full-backs, 12% holding, 22% midfield and the remaining 23% strikers. Changing
// one limit also changes the share after it.
Role draw_role(Random& random) {
  const double r = random.unit();
  if (r < 0.09) return kGoalkeeper;
  if (r < 0.27) return kCentreBack;
  if (r < 0.43) return kFullBack;
  if (r < 0.55) return kHolding;
  if (r < 0.77) return kMidfield;
  return kStriker;
}

std::int16_t potential_for(Random& random, int ca, int age) {
  // Negative potentials are the game's ranges for unknown prospects; they pass through untouched.
  if (random.chance(0.06)) return static_cast<std::int16_t>(-5 * random.between(9, 38));
  // A player of 19 gets five times 4 to 10, so 20 to 50 points of headroom; from 24 on it is 0 to
  // 6.
  const auto headroom = age < 24 ? (24 - age) * random.between(4, 10) : random.between(0, 6);
  // The lower bound keeps potential from falling below ability. It needs ca to be at most 200, as
  // std::clamp requires ordered bounds; make_player ensures that.
  return static_cast<std::int16_t>(std::clamp<int>(ca + static_cast<int>(headroom), ca, 200));
}

std::uint16_t clamp16(double v) { return static_cast<std::uint16_t>(std::clamp(std::lround(v), 0L, 65535L)); }

void fill_common(Random& random, fixtures::Element& e, std::uint32_t year, int age) {
  // Age is a plain difference of years, and the birth month drawn next does not adjust it.
  e.birth_year = static_cast<std::uint16_t>(year - static_cast<std::uint32_t>(age));
  e.birth_month = static_cast<std::uint8_t>(random.between(1, 12));
  for (auto& h : e.hidden) h = static_cast<std::uint8_t>(std::clamp<long>(std::lround(random.normal(11, 4)), 1, 20));
}

}  // namespace

std::string make_name(Random& random, bool two_byte) {
  // Both branches are lvalues of the same type, so this binds to a constant table and copies
  // nothing.
  const Script& script = two_byte ? random.pick(std::span<const Script>(kWideScripts)) : kLatin;
  // Most names are two words; some run to three or four, of which the reader keeps the first
  // and the last.
  std::vector<std::string> words{given_name(random, script)};
  // A single draw settles the length: below 0.03 four parts, up to 0.11 three, otherwise two.
  const double length = random.unit();
  // A particle or a further given name, half and half. Scripts without particles skip the coin
  // toss. The result goes after the first word only, because an ASCII particle in front would
  // break the opening-letter rule of two-byte names.
  const auto middle = [&] {
    return script.particles.empty() || random.chance(0.5) ? given_name(random, script)
                                                          : std::string(random.pick(script.particles));
  };
  if (length < 0.03) {
    words.push_back(given_name(random, script));
    words.push_back(middle());
  } else if (length < 0.11) {
    words.push_back(middle());
  }
  words.push_back(family_name(random, script));
  std::string name = words.front();
  for (std::size_t i = 1; i < words.size(); ++i) name += ' ' + words[i];
  return name;
}

Person make_player(Random& random, std::uint32_t index, std::uint32_t uid, std::uint32_t year) {
  Person p;
  auto& e = p.element;
  e.index = index;
  e.uid = uid;

  const int age = static_cast<int>(std::clamp<long>(std::lround(random.normal(24, 4.5)), 15, 38));
  // Most of the database is lower-league: a long tail towards the top.
  const int ca = static_cast<int>(std::clamp<long>(std::lround(35 + 150 * std::pow(random.unit(), 1.9)), 1, 200));
  e.ca = static_cast<std::uint16_t>(ca);
  e.pa = potential_for(random, ca, age);

  const Role role = draw_role(random);
  const auto& shape = kRoles[role];
  for (std::size_t i = 0; i < 15; ++i) {
    // A natural position takes precedence over a nearby one. Positions in neither list keep the
    // value Element starts with.
    if (shape.home[i]) e.positions[i] = static_cast<std::uint8_t>(random.between(17, 20));
    else if (shape.near[i] && random.chance(0.35)) e.positions[i] = static_cast<std::uint8_t>(random.between(5, 16));
  }

  // The mean attribute level for this ability: 9.25 at ca 100, about 14.6 at ca 185.
  const double base = 3.0 + ca / 200.0 * 12.5;
  for (const auto& attribute : fixtures::kAttributeBytes) {
    // Drawn even when a line below replaces it, so the replacement costs further draws.
    double level = random.normal(base, 2.2);
    const bool goalkeeping = contains(kGoalkeeping, attribute.name);
    if (role == kGoalkeeper && contains(kOutfieldSkills, attribute.name)) level = random.normal(base * 0.45, 1.5);
    if (role != kGoalkeeper && goalkeeping) level = random.normal(2.5, 1.2);
    // Added after the replacements, so it builds on whichever level was kept. A striker of ca 100
    // averages 12.25 for Finishing, a raw value near 61.
    if (contains(shape.key, attribute.name)) level += random.normal(3.0, 1.0);
    fixtures::set_attribute(e, attribute.name, raw_for_level(random, level));
  }
  for (const auto at : kUnreadBlockBytes) e.attribute_block[at] = raw_for_level(random, random.normal(base, 3));
  // One strong foot; a few are two-footed, about a fifth left-footed.
  const bool left = random.chance(0.2);
  const bool both = random.chance(0.1);
  const auto strong = static_cast<std::uint8_t>(random.between(85, 100));
  // A two-footed player's weak foot can come out above the strong one, for example 95 against 85.
  const auto weak = both ? static_cast<std::uint8_t>(random.between(70, 95)) : static_cast<std::uint8_t>(random.between(5, 65));
  e.attribute_block[fixtures::kFootLeftInBlock] = left ? strong : weak;
  e.attribute_block[fixtures::kFootRightInBlock] = left ? weak : strong;

  const double height_mean = role == kGoalkeeper ? 190 : role == kCentreBack ? 187 : 179;
  e.height = clamp16(std::clamp(random.normal(height_mean, 5.5), 158.0, 206.0));
  // Value grows exponentially with ability, with a premium for youth and headroom; a rare
  // negative word stands for "not valued" in the game.
  const double premium = 1.0 + std::max(0, e.pa - ca) / 80.0;
  // Worth doubles about every ten points of ability, starting from 12,000 at ca 60. Ca 100 with a
  // factor of 1.5 comes to about 284,000 before the random spread.
  const double value = 12'000 * std::exp((ca - 60) / 14.5) * premium * std::exp(random.normal(0, 0.35));
  // The cap lies below the largest 32-bit signed value, so the cast cannot overflow.
  e.value = random.chance(0.002) ? -1 : static_cast<std::int32_t>(std::min(std::round(value / 1000) * 1000, 2.0e9));
  const double fame = std::pow(ca / 200.0, 2.2) * 10'000;
  // Must be set before the next two, which scale this rounded figure. From 2176, the fame at ca
  // 100, home becomes 2285 to 2938 and world 870 to 1958.
  e.rep_current = clamp16(fame * std::exp(random.normal(0, 0.25)));
  e.rep_home = clamp16(std::min(10'000.0, e.rep_current * (1.05 + random.unit() * 0.3)));
  e.rep_world = clamp16(e.rep_current * (0.4 + random.unit() * 0.5));
  fill_common(random, e, year, age);
  // Chosen before the name, because the form decides which scripts make_name may use.
  p.form = random.chance(0.25) ? NameForm::two_byte : NameForm::single_byte;
  p.name = make_name(random, p.form == NameForm::two_byte);
  return p;
}

// Ability, potential, positions, attributes, height, value and world reputation are not set here
// and keep Element's defaults. The form also stays single_byte, which is why the name is drawn
// from the Latin lists.
Person make_staff(Random& random, std::uint32_t index, std::uint32_t uid, std::uint32_t year) {
  Person p;
  p.element.index = index;
  p.element.uid = uid;
  fill_common(random, p.element, year, static_cast<int>(random.between(28, 70)));
  p.element.rep_current = static_cast<std::uint16_t>(random.between(100, 3000));
  p.element.rep_home = p.element.rep_current;
  p.name = make_name(random, false);
  return p;
}

// The missing and unreadable forms take the single-byte path, so the caller has to deal with their
// pointers. A blank person's own name is ignored.
std::vector<std::uint8_t> name_structure(const Person& person) {
  std::vector<std::uint8_t> text;
  if (person.form == NameForm::two_byte) {
    // UTF-8 to UTF-16 for the characters the syllable lists use (all in the basic plane).
    for (std::size_t i = 0; i < person.name.size();) {
      const auto c = static_cast<unsigned char>(person.name[i]);
      char32_t cp = c;
      std::size_t length = 1;
      // The larger limit is tested first, since a three-byte lead also passes the second test. Ł
      // arrives as C5 81: 5 shifted left by six, plus 1, is 0x141. Four-byte sequences are not
      // decoded, and a sequence cut short would be read past its end.
      if (c >= 0xE0) cp = c & 0x0F, length = 3;
      else if (c >= 0xC0) cp = c & 0x1F, length = 2;
      for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(person.name[i + k]) & 0x3F);
      // Low byte first, as UTF-16 little-endian needs.
      text.push_back(static_cast<std::uint8_t>(cp & 0xFF));
      text.push_back(static_cast<std::uint8_t>(cp >> 8));
      i += length;
    }
    text.insert(text.end(), {0, 0});
  } else if (person.form == NameForm::blank) {
    text = {' ', 0};
  } else {
    text.assign(person.name.begin(), person.name.end());
    text.push_back(0);
  }
  std::vector<std::uint8_t> structure(4 + text.size());
  // The length counts the terminator but not the header: a single-byte name of ten bytes stores 11
  // and takes 15 in all.
  fixtures::put_u32(structure, 0, static_cast<std::uint32_t>(text.size()));
  std::copy(text.begin(), text.end(), structure.begin() + 4);
  return structure;
}

}  // namespace quorvane::mkimage
