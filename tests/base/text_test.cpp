#include "base/text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorvane::base {
namespace {

TEST(Utf8, ValidatesWholeTexts) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"Ñúñez \xE2\x80\x99 \xF0\x9F\x98\x80", true},
      {"\x80", false},               // stray continuation byte
      {"\xC0\xAF", false},           // overlong
      {"\xE0\x80\xAF", false},       // overlong, three bytes
      {"\xED\xA0\x80", false},       // surrogate
      {"\xF4\x90\x80\x80", false},   // above U+10FFFF
      {"\xF5\x80\x80\x80", false},   // lead byte that never starts a sequence
      {"ok \xE2\x80", false},        // truncated at the end
      {"\xF4\x8F\xBF\xBF", true},    // U+10FFFF
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(is_valid_utf8(c.text), c.valid);
  }
}

TEST(Ascii, FoldsOnlyAToZ) {
  EXPECT_EQ(ascii_lower("FM.EXE Ñ [Z]@"), "fm.exe Ñ [z]@");
  EXPECT_TRUE(equals_ascii_case_insensitive("Fm.ExE", "fm.exe"));
  EXPECT_FALSE(equals_ascii_case_insensitive("fm.exe ", "fm.exe"));
  EXPECT_FALSE(equals_ascii_case_insensitive("[", "{"));  // 0x5B and 0x7B differ by the case bit only
  EXPECT_FALSE(equals_ascii_case_insensitive("\xC3\x91", "\xC3\xB1"));
}

TEST(Controls, EveryControlCharacterIsWrittenAsAnEscapeAndNothingElseChanges) {
  EXPECT_EQ(escape_controls("GET /\r\nquorvane [warn] forged\x1b[2K"), "GET /\\x0d\\x0aquorvane [warn] forged\\x1b[2K");
  EXPECT_EQ(escape_controls(std::string_view{"a\0b\x7f\t", 5}), "a\\x00b\\x7f\\x09");
  EXPECT_EQ(escape_controls("caf\xc3\xa9 \\ ok"), "caf\xc3\xa9 \\ ok");
}

TEST(Controls, NonPrintingAndBidirectionalCharactersAreWrittenAsEscapes) {
  struct Case {
    std::string text;
    std::string logged;
  };
  const Case cases[] = {
      {"/\xe2\x80\xaegnp.exe", "/\\u202egnp.exe"},                 // right-to-left override
      {"a\xc2\x9b" "2Kb\xc2\x85" "c", "a\\u009b2Kb\\u0085c"},          // C1 controls (CSI, next line)
      {"x\xe2\x80\xa8y\xe2\x80\xa9z", "x\\u2028y\\u2029z"},          // line and paragraph separators
      {"\x9b" "31m", "\\x9b31m"},                                   // a raw C1 byte, not UTF-8
      {"\xe2\x81\xa6i\xe2\x81\xa9 \xe2\x80\x8f\xd8\x9c", "\\u2066i\\u2069 \\u200f\\u061c"},  // isolates, marks
      {"\xef\xbb\xbf\xe2\x80\x8b\xf3\xa0\x80\x81", "\\ufeff\\u200b\\U000e0001"},  // BOM, zero width, tag
      {"\xe2\x80", "\\xe2\\x80"},                                   // a sequence cut short
      {"Ñúñez \xe2\x80\x99 \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xf0\x9f\x98\x80", "Ñúñez \xe2\x80\x99 \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xf0\x9f\x98\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    EXPECT_EQ(escape_controls(c.text), c.logged);
  }
}

}  // namespace
}  // namespace quorvane::base
