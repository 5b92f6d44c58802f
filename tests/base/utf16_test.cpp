/*
 * Tests conversion between UTF-16 and UTF-8 in both directions. Malformed input is no error: a
 * lone surrogate or bad byte becomes U+FFFD and the text around it is kept.
 */
#include <gtest/gtest.h>

#include "base/utf16.hpp"

namespace quorvane::base {
namespace {

TEST(Utf16, ConvertsToUtf8AndReplacesUnpairedSurrogates) {
  struct Case {
    std::u16string units;
    std::string text;
  };
  const Case cases[] = {
      {u"fm.exe", "fm.exe"},
      {u"Tomás Øde", "Tomás Øde"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},                        // a pair
      {std::u16string{u'a', char16_t(0xD83D), u'b'}, "a\xEF\xBF\xBD" "b"},  // high without low
      {std::u16string{char16_t(0xDE00), u'x'}, "\xEF\xBF\xBDx"},            // low without high
      {std::u16string{u'a', u'\0', u'b'}, std::string("a\0b", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(utf16_to_utf8(c.units), c.text);
}

TEST(Utf16, ConvertsFromUtf8AndReplacesBadBytes) {
  EXPECT_EQ(utf8_to_utf16("C:\\Program Files (x86)\\Steam"), u"C:\\Program Files (x86)\\Steam");
  EXPECT_EQ(utf8_to_utf16("\xF0\x9F\x98\x80 é"), u"\U0001F600 é");
  EXPECT_EQ(utf8_to_utf16("a\xFF" "b"), u"a\uFFFDb");
}

}  // namespace
}  // namespace quorvane::base
