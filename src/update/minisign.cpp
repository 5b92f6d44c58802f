/*
 * Reads minisign keys and signatures from text and checks a message against them. The Base64 entry
 * points decode an outer layer and hand the text to the plain parsers, which split it into lines
 * and decode the inner Base64 into fixed-size fields. verify takes the parsed results and needs
 * three checks to pass in turn: the key id, the signature over the message, and the global
 * signature over that signature and the trusted comment.
 */
#include "update/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace quorvane::update {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
// Ends in a space because the comment's text is taken from right after it, and that text is signed
// byte for byte.
constexpr std::string_view kTrusted = "trusted comment: ";

// libsodium has to be set up before its other functions are used. decode_base64 and verify both
// call this, so either may come first, from several threads too.
void init_sodium() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (sodium_init() < 0) std::abort();  // no entropy source: nothing of ours can work
  });
}

// The views point into text, which must outlive them. A final newline adds no empty line: "a\nb\n"
// gives two lines, but "a\n\n" gives "a" and an empty one. A carriage return before the newline is
// dropped.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    auto line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

std::expected<std::string, std::string> decode_base64(std::string_view text) {
  init_sodium();
  // Room for any decoded length, rounded up: 56 characters get 45 bytes, of which a key line fills
  // 42.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium can stop at a foreign character and still report success, so
  // end must also have reached the end of text.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::unexpected(std::string("not valid Base64"));
  }
  out.resize(length);
  return out;
}

std::string key_id_hex(const std::array<std::uint8_t, 8>& key_id) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string hex;
  // The id is stored least significant byte first, so it is read backwards: bytes 01 02 03 04 05
  // 06 07 08 print as 0807060504030201.
  for (auto it = key_id.rbegin(); it != key_id.rend(); ++it) {
    hex += kHex[*it >> 4];
    hex += kHex[*it & 0xF];
  }
  return hex;
}

std::expected<PublicKey, std::string> parse_public_key(std::string_view text) {
  auto lines = lines_of(text);
  if (lines.size() == 2 && lines[0].starts_with(kUntrusted)) lines.erase(lines.begin());
  if (lines.size() != 1) return std::unexpected(std::string("the public key is not a minisign public key"));
  const auto raw = decode_base64(lines[0]);
  // 42 bytes are the 2-byte algorithm, the 8-byte key id and the 32-byte key, which the copies
  // below take from offsets 2 and 10.
  if (!raw || raw->size() != 42) return std::unexpected(std::string("the public key is not a minisign public key"));
  if (raw->compare(0, 2, "Ed") != 0) return std::unexpected(std::string("the public key is not an Ed25519 key"));
  PublicKey key;
  std::memcpy(key.key_id.data(), raw->data() + 2, 8);
  std::memcpy(key.key.data(), raw->data() + 10, 32);
  return key;
}

std::expected<PublicKey, std::string> parse_public_key_base64(std::string_view base64) {
  const auto text = decode_base64(base64);
  if (!text) return std::unexpected(std::string("the public key is not valid Base64"));
  return parse_public_key(*text);
}

std::expected<Signature, std::string> parse_signature(std::string_view text) {
  const auto lines = lines_of(text);
  if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) {
    return std::unexpected(std::string("the signature is not a minisign signature"));
  }
  const auto sig = decode_base64(lines[1]);
  const auto global = decode_base64(lines[3]);
  // The first block is 2 + 8 + 64 bytes: algorithm, key id, signature. The second is the bare
  // 64-byte global signature.
  if (!sig || sig->size() != 74 || !global || global->size() != 64) {
    return std::unexpected(std::string("the signature is not a minisign signature"));
  }
  Signature s;
  // Only the case of the second letter tells the two forms apart, and it decides what verify
  // hashes.
  if (sig->compare(0, 2, "ED") == 0) {
    s.prehashed = true;
  } else if (sig->compare(0, 2, "Ed") != 0) {
    return std::unexpected(std::string("the signature uses an unknown algorithm"));
  }
  std::memcpy(s.key_id.data(), sig->data() + 2, 8);
  std::memcpy(s.signature.data(), sig->data() + 10, 64);
  s.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  std::memcpy(s.global_signature.data(), global->data(), 64);
  return s;
}

std::expected<Signature, std::string> parse_signature_base64(std::string_view base64) {
  const auto text = decode_base64(base64);
  if (!text) return std::unexpected(std::string("the signature is not valid Base64"));
  return parse_signature(*text);
}

std::expected<void, std::string> verify(const PublicKey& key, const Signature& signature,
                                        std::span<const std::uint8_t> message) {
  init_sodium();
  // The id only picks out the clearer failure text; the proof lies in the signature checks below.
  if (signature.key_id != key.key_id) {
    return std::unexpected("the package was signed with another key (key id " + key_id_hex(signature.key_id) +
                           ", expected " + key_id_hex(key.key_id) + ")");
  }
  int ok = -1;
  if (signature.prehashed) {
    // The prehashed form signs the full 64-byte digest, so a shorter one would never verify.
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash(digest.data(), digest.size(), message.data(), message.size(), nullptr, 0);
    ok = crypto_sign_verify_detached(signature.signature.data(), digest.data(), digest.size(), key.key.data());
  } else {
    ok = crypto_sign_verify_detached(signature.signature.data(), message.data(), message.size(), key.key.data());
  }
  if (ok != 0) return std::unexpected(std::string("the package does not match its signature"));
  // The global signature covers the 64 signature bytes followed directly by the comment without
  // its prefix, so this order has to stay.
  std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(), key.key.data()) !=
      0) {
    return std::unexpected(std::string("the signature's trusted comment has been altered"));
  }
  return {};
}

}  // namespace quorvane::update
