/*
 * Tests a fixed table of commands searched by name, for entry types with and without aliases.
 * Clashing names are refused while the table is being constructed, and an unknown name finds null.
 */
#include "base/command_table.hpp"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string_view>

namespace quorvane::base {
namespace {

struct Plain {
  std::string_view name;
  int value;
};

struct Aliased {
  std::string_view name;
  std::array<std::string_view, 2> aliases;
};

TEST(CommandTable, FindsByNameInTheOrderGiven) {
  const CommandTable<Plain> table{{"read", 1}, {"status", 2}};
  ASSERT_NE(table.find("status"), nullptr);
  EXPECT_EQ(table.find("status")->value, 2);
  EXPECT_EQ(table.find("stat"), nullptr);
  ASSERT_EQ(table.entries().size(), 2u);
  EXPECT_EQ(table.entries()[0].name, "read");
}

TEST(CommandTable, FindsByAlias) {
  const CommandTable<Aliased> table{{"help", {"--help", "-h"}}, {"read", {}}};
  ASSERT_NE(table.find("-h"), nullptr);
  EXPECT_EQ(table.find("-h")->name, "help");
  // The unused alias slots of "read" are empty views, which an empty name must not match.
  EXPECT_EQ(table.find(""), nullptr);
}

TEST(CommandTable, RefusesANameGivenTwice) {
  // The extra parentheses keep the macro from splitting its argument at the commas inside the
  // braces.
  EXPECT_THROW((CommandTable<Plain>{{"read", 1}, {"status", 2}, {"read", 3}}), std::logic_error);
}

TEST(CommandTable, RefusesAnAliasThatIsAnotherCommandsName) {
  EXPECT_THROW((CommandTable<Aliased>{{"help", {"read", {}}}, {"read", {}}}), std::logic_error);
}

}  // namespace
}  // namespace quorvane::base
