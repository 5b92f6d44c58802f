/*
 * Checks the parsing of minisign keys and signatures, and their verification, against files made
 * by the real minisign program. The suite makes two key pairs once: "ours" is the key that
 * verification trusts, and "theirs" plays the stranger. Tests sign small files in the suite's
 * folder, parse the resulting text and verify it, then damage one part at a time and compare the
 * error text, so that a refusal for another reason does not pass.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "support/update_signing.hpp"
#include "support/temp_dir.hpp"
#include "update/minisign.hpp"

namespace quorvane::update {
namespace {

using namespace update_testing;

// A view without a copy: the string must outlive the span. A temporary passed straight into verify
// is fine, as it lives to the end of the full expression.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The key pairs are shared by the suite because each one costs a run of minisign; tests must not
// change them.
class Minisign : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testing::TempDir();
    ours_ = new KeyPair(make_key_pair(dir_->path() / "keys", "ours"));
    theirs_ = new KeyPair(make_key_pair(dir_->path() / "keys", "theirs"));
  }
  static void TearDownTestSuite() {
    delete ours_;
    delete theirs_;
    delete dir_;
  }
  static inline testing::TempDir* dir_ = nullptr;
  static inline KeyPair* ours_ = nullptr;
  static inline KeyPair* theirs_ = nullptr;
};

TEST_F(Minisign, ReadsPublicKeysInEveryForm) {
  const auto from_file = parse_public_key(ours_->public_text);
  ASSERT_TRUE(from_file) << from_file.error();
  // The second line alone, without the comment line above it.
  const auto key_line = ours_->public_text.substr(ours_->public_text.find('\n') + 1);
  const auto from_line = parse_public_key(key_line);
  const auto from_base64 = parse_public_key_base64(ours_->public_base64);
  ASSERT_TRUE(from_line && from_base64);
  EXPECT_EQ(from_file->key, from_base64->key);
  EXPECT_EQ(from_line->key_id, from_base64->key_id);
  // minisign names the key by its id in the comment line, printed as a number: without leading zeros.
  const auto comment = ours_->public_text.substr(0, ours_->public_text.find('\n'));
  auto id = key_id_hex(from_file->key_id);
  // Strips leading zeros to match the comment, so "00A1" would become "A1". For an id of zeros
  // alone find_first_not_of gives npos, and the min then keeps one digit.
  id.erase(0, std::min(id.find_first_not_of('0'), id.size() - 1));
  EXPECT_TRUE(comment.ends_with(" " + id)) << comment << " vs " << id;
  for (const char* bad : {"", "RWQ=", "untrusted comment: x\nnot base64!\n", "a\nb\nc\n"}) {
    EXPECT_FALSE(parse_public_key(bad)) << bad;
  }
}

TEST_F(Minisign, LegacyAndPrehashedSignaturesVerify) {
  const auto file = dir_->write("package.bin", std::string(100000, 'q') + "end");
  const auto key = *parse_public_key(ours_->public_text);
  for (const bool legacy : {true, false}) {
    const auto sig = parse_signature(sign(*ours_, file, legacy, "timestamp:1 file:package.bin"));
    ASSERT_TRUE(sig) << sig.error();
    // Shows that the -l switch reached minisign, so the loop really covers both kinds of
    // signature.
    EXPECT_EQ(sig->prehashed, !legacy);
    EXPECT_EQ(sig->trusted_comment, "timestamp:1 file:package.bin");
    const auto ok = verify(key, *sig, bytes_of(read_file(file)));
    EXPECT_TRUE(ok) << (legacy ? "legacy: " : "prehashed: ") << ok.error();
  }
}

TEST_F(Minisign, RefusesEveryForgery) {
  const std::string contents = "the real package";
  const auto file = dir_->write("real.bin", contents);
  const auto key = *parse_public_key(ours_->public_text);
  for (const bool legacy : {true, false}) {
    const auto good_text = sign(*ours_, file, legacy);
    const auto good = *parse_signature(good_text);

    // Same length as the signed text with just the last letter changed; the next check cuts the
    // text to 10 bytes instead.
    EXPECT_EQ(verify(key, good, bytes_of("the real packagf")).error(), "the package does not match its signature");
    EXPECT_EQ(verify(key, good, bytes_of(contents.substr(0, 10))).error(), "the package does not match its signature");

    const auto foreign = *parse_signature(sign(*theirs_, file, legacy));
    // The key id is compared as well, so a stranger's signature gets a more telling message than a
    // plain mismatch.
    EXPECT_NE(verify(key, foreign, bytes_of(contents)).error().find("signed with another key"), std::string::npos);

    // Another key's signature wearing our key id still fails on the signature itself.
    auto disguised = foreign;
    disguised.key_id = good.key_id;
    EXPECT_EQ(verify(key, disguised, bytes_of(contents)).error(), "the package does not match its signature");

    // The trusted comment is covered by the global signature.
    auto altered_text = good_text;
    // The search text is 18 characters long, so the replacement starts at the comment's own text.
    // Its leading newline keeps it from matching inside "untrusted comment: " on the first line.
    // Seven letters replace seven, and the text still parses.
    altered_text.replace(altered_text.find("\ntrusted comment: ") + 18, 7, "Altered");
    const auto altered = parse_signature(altered_text);
    ASSERT_TRUE(altered) << altered.error();
    EXPECT_EQ(verify(key, *altered, bytes_of(contents)).error(), "the signature's trusted comment has been altered");
  }
}

TEST_F(Minisign, RefusesMalformedSignatureFiles) {
  const auto file = dir_->write("x.bin", "x");
  const auto good = sign(*ours_, file);
  const auto lines_cut = good.substr(0, good.find("trusted comment"));
  for (const std::string& bad : {std::string(), std::string("hello"), lines_cut,
                                 std::string("untrusted comment: a\nRWQ=\ntrusted comment: b\nAAAA\n")}) {
    EXPECT_FALSE(parse_signature(bad)) << bad;
  }
  EXPECT_FALSE(parse_signature_base64("***"));
  // The counterpart to the refusals: the undamaged signature is accepted in its Base64 form.
  EXPECT_TRUE(parse_signature_base64(base64(good)));
}

}  // namespace
}  // namespace quorvane::update
