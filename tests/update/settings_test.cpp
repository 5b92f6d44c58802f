/*
 * Checks which update addresses are allowed, how an endpoint template is filled in, and what the
 * build's own settings look like. One test sets QUORVANE_UPDATE_ENDPOINT, which belongs to the
 * whole process, so it clears the variable before its first look-up and again at its end.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "update/minisign.hpp"
#include "update/settings.hpp"

namespace quorvane::update {
namespace {

TEST(UpdateSettings, OnlyHttpsOrLoopbackHttpIsAllowed) {
  struct Case {
    const char* url;
    bool allowed;
  };
  for (const auto& c : std::initializer_list<Case>{
           {"https://updates.example.org/updates/linux/x86_64/0.0.1", true},
           {"http://127.0.0.1:8123/updates/linux/x86_64/0.0.1", true},
           {"http://127.9.8.7/x", true},
           {"http://localhost:9/x", true},
           {"http://[::1]:9/x", true},
           {"http://example.org/x", false},
           {"http://127.0.0.1.example.org/x", false},
           {"http://128.0.0.1/x", false},
           {"http://127.0.0.256/x", false},
           {"http://user@127.0.0.1/x", false},
           {"http://[::2]/x", false},
           {"ftp://127.0.0.1/x", false},
           {"file:///etc/passwd", false},
           {"https://", false},
           {"updates.example.org", false},
       }) {
    EXPECT_EQ(check_url(c.url).has_value(), c.allowed) << c.url;
  }
}

TEST(UpdateSettings, PlaceholdersAreFilledAndTheEnvironmentMayRedirect) {
  EXPECT_EQ(fill_placeholders("https://h/updates/{{target}}/{{arch}}/{{current_version}}", "0.0.1"),
            "https://h/updates/linux/x86_64/0.0.1");
  const std::string built_in = "https://h/updates/{{target}}/{{arch}}/{{current_version}}";
  // A value inherited from the shell would otherwise replace the built-in endpoint in the next
  // check.
  unsetenv("QUORVANE_UPDATE_ENDPOINT");
  EXPECT_EQ(resolve_endpoint(built_in, "0.0.1").value(), "https://h/updates/linux/x86_64/0.0.1");
  setenv("QUORVANE_UPDATE_ENDPOINT", "http://127.0.0.1:9/u/{{target}}-{{arch}}?v={{current_version}}", 1);
  // The override is a template too: its placeholders are filled in the same way, even inside a
  // query.
  EXPECT_EQ(resolve_endpoint(built_in, "0.0.1").value(), "http://127.0.0.1:9/u/linux-x86_64?v=0.0.1");
  // Plain http to a host that is not loopback: the override has to pass the same address rule and
  // is refused, with no fall back to the built-in endpoint.
  setenv("QUORVANE_UPDATE_ENDPOINT", "http://updates.example.org/{{current_version}}", 1);
  const auto refused = resolve_endpoint(built_in, "0.0.1");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("loopback"), std::string::npos) << refused.error();
  unsetenv("QUORVANE_UPDATE_ENDPOINT");
}

TEST(UpdateSettings, BuiltInSettingsHaveTheirDocumentedForm) {
  const auto settings = built_in_settings();
  EXPECT_TRUE(settings.endpoint.starts_with("https://")) << settings.endpoint;
  EXPECT_TRUE(settings.endpoint.ends_with("/updates/{{target}}/{{arch}}/{{current_version}}")) << settings.endpoint;
  // 152 characters of Base64 holding a comment line and a key line.
  EXPECT_EQ(settings.public_key_base64.size(), 152u);
  // The 152 characters are 38 groups of four, so they decode to at most 114 bytes.
  const auto text = decode_base64(settings.public_key_base64);
  ASSERT_TRUE(text);
  // Two newlines mean that the key line is ended by one as well, not just the comment line.
  ASSERT_EQ(std::count(text->begin(), text->end(), '\n'), 2);
  EXPECT_TRUE(text->starts_with("untrusted comment: ")) << *text;
  EXPECT_TRUE(parse_public_key_base64(settings.public_key_base64)) << *text;
}

}  // namespace
}  // namespace quorvane::update
