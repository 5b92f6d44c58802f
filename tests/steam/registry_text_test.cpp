/*
 * Checks that the raw bytes of a registry value become UTF-8 text for the string types and nothing
 * for the binary and DWORD types. value_bytes makes the input from UTF-16 units, and registry_text
 * has to decode it without the trailing NULs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "steam/registry_text.hpp"

namespace quorvane::steam {
namespace {

// A registry value's bytes: UTF-16 little-endian units, as RegQueryValueExW returns them.
std::vector<std::uint8_t> value_bytes(std::u16string_view units) {
  std::vector<std::uint8_t> bytes;
  for (const char16_t unit : units) {
    bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  return bytes;
}

TEST(RegistryText, DecodesTheTextTypesOnly) {
  constexpr std::uint32_t kRegBinary = 3;
  constexpr std::uint32_t kRegDword = 4;
  struct Case {
    std::uint32_t type;
    std::u16string units;
    std::optional<std::string> text;
  };
  // The length is given because a literal without one would end at its first NUL: 28 characters
  // and the terminator make 29.
  const std::u16string with_nul(u"c:/program files (x86)/steam\0", 29);
  // In the kRegMultiSz row the NUL between two entries becomes a line break, while the closing
  // ones vanish.
  const Case cases[] = {
      {kRegSz, with_nul, "c:/program files (x86)/steam"},
      {kRegSz, std::u16string(u"C:\\Steam\0\0\0", 11), "C:\\Steam"},
      {kRegSz, u"", ""},
      {kRegExpandSz, std::u16string(u"%ProgramFiles%\\Steam\0", 21), "%ProgramFiles%\\Steam"},  // not expanded
      {kRegMultiSz, std::u16string(u"C:\\One\0D:\\Two\0\0", 15), "C:\\One\nD:\\Two"},
      {kRegSz, std::u16string{u'D', u':', char16_t(0xD800), u'\\'}, "D:\xEF\xBF\xBD\\"},  // unpaired surrogate
      {kRegSz, u"C:\\Jogos\\Séries", "C:\\Jogos\\Séries"},
      {kRegDword, u"AB", std::nullopt},
      {kRegBinary, u"C:\\Steam", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(registry_text(c.type, value_bytes(c.units)), c.text) << "type " << c.type;
  }
}

TEST(RegistryText, AnOddTrailingByteIsNotAUnit) {
  auto bytes = value_bytes(u"C:\\S");
  // Four units take 8 bytes, so this ninth byte has no partner and must not come out as an A.
  bytes.push_back(0x41);
  EXPECT_EQ(registry_text(kRegSz, bytes), "C:\\S");
}

}  // namespace
}  // namespace quorvane::steam
