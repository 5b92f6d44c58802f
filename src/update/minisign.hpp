#pragma once
// minisign public keys and signature files, verified with libsodium. Both signature forms are
// accepted: the legacy "Ed" one over the file itself and the prehashed "ED" one over its
// BLAKE2b-512 hash. The trusted comment is covered by the global signature, so a changed comment
// is a refusal like a changed file.
#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace quorvane::update {

struct PublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct Signature {
  bool prehashed = false;
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // the text after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};
};

// The key line alone ("RW…", 56 characters) or the whole two-line public key file.
std::expected<PublicKey, std::string> parse_public_key(std::string_view text);
// The built-in form: Base64 of the two-line public key file.
std::expected<PublicKey, std::string> parse_public_key_base64(std::string_view base64);

// The text of a .minisig file.
std::expected<Signature, std::string> parse_signature(std::string_view text);
// A release document's signature field: Base64 of the .minisig file.
std::expected<Signature, std::string> parse_signature_base64(std::string_view base64);

// Succeeds only when the signature was made by this key over exactly these bytes and its trusted
// comment is intact; the failure text says which check failed.
std::expected<void, std::string> verify(const PublicKey& key, const Signature& signature,
                                        std::span<const std::uint8_t> message);

// Hex of a key id as minisign prints it (most significant byte first).
std::string key_id_hex(const std::array<std::uint8_t, 8>& key_id);

// Plain Base64 decoding (with padding), no whitespace allowed.
std::expected<std::string, std::string> decode_base64(std::string_view text);

}  // namespace quorvane::update
