#pragma once
// Fictional people for synthetic images: names from syllable lists and plausible football data.
#include <cstdint>
#include <string>
#include <vector>

#include "random.hpp"
#include "fixtures/element_builder.hpp"

namespace quorvane::mkimage {

// How a person's name is stored behind the element's name pointer.
enum class NameForm {
  single_byte,  // UTF-8
  two_byte,     // UTF-16 little-endian; always starts with a character above U+00FF so that the
                // single-byte reading of it fails and the two-byte one decides
  missing,      // name pointer 0
  unreadable,   // name pointer into memory that cannot be read
  blank,        // a structure holding only white space
};

struct Person {
  fixtures::Element element;
  std::string name;  // UTF-8, also for two-byte names
  NameForm form = NameForm::single_byte;
};

// A player with positions, attributes, abilities and the rest drawn from football-like
// distributions; born at most 38 and at least 15 years before `year`.
Person make_player(Random& random, std::uint32_t index, std::uint32_t uid, std::uint32_t year);
// Someone of the people array who plays no position: coach, scout, physio.
Person make_staff(Random& random, std::uint32_t index, std::uint32_t uid, std::uint32_t year);

std::string make_name(Random& random, bool two_byte);

// The structure a name pointer points at: a 4-byte header (the text's byte length), the text
// and its terminating zero byte or unit.
std::vector<std::uint8_t> name_structure(const Person& person);

}  // namespace quorvane::mkimage
