/*
 * Checks the nesting limit applied before a message is parsed: a bracket counter that skips
 * strings, then parse_invoke, which must refuse two million brackets and still hand back ordinary
 * arguments as JSON text.
 */
#include "protocol/messages.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorvane::protocol {
namespace {

TEST(PageMessages, NestingIsCountedOutsideStringsOnly) {
  struct Case {
    std::string text;
    std::size_t limit;
    bool within;
  };
  // The text may be malformed: an unclosed string hides its brackets, an escaped quote keeps the
  // string open, and closers with nothing open do not count against the limit.
  const Case cases[] = {
      {R"({"a":[1,{"b":2}]})", 3, true},
      {R"({"a":[1,{"b":2}]})", 2, false},
      {R"({"a":"[[[[[[[[{{{{"})", 1, true},
      {R"({"a":"\"[[[["})", 1, true},
      {std::string(100, '[') + std::string(100, ']'), 100, true},
      {std::string(101, '['), 100, false},
      {"]]]]}}}}", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(nesting_within(c.text, c.limit), c.within);
  }
}

TEST(PageMessages, ADeeplyNestedInvokeIsRefusedBeforeItIsParsed) {
  const std::string deep = R"({"type":"invoke","id":1,"command":"x","args":{"a":)" + std::string(1 << 20, '[') +
                           std::string(1 << 20, ']') + "}}";
  const auto refused = parse_invoke(deep);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().text, "the message is nested too deeply");

  const auto fine = parse_invoke(R"({"type":"invoke","id":1,"command":"x","args":{"a":[[[1]]]}})");
  ASSERT_TRUE(fine.has_value());
  EXPECT_EQ(fine->args_json, R"({"a":[[[1]]]})");
}

}  // namespace
}  // namespace quorvane::protocol
