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

}  // namespace
}  // namespace quorvane::base
