#pragma once
// The compact form of a read-batch, for pages that ask for it: the batch's players column by
// column, numbers as little-endian integers, attribute maps as one byte per key and player, names
// as one block of UTF-8. About a ninth of the JSON's size, and the page reads it with typed arrays
// instead of parsing text. docs/read-wire.md describes the layout byte by byte.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "reader/record.hpp"

namespace quorvane::protocol {

inline constexpr std::string_view kColumnarMagic = "QRB1";

// Appends the batch in the compact form and answers true, or appends nothing and answers false
// when the batch cannot take it (its players do not share one list of attribute keys and one of
// hidden keys, or a key is longer than 255 bytes): such a batch goes as JSON.
bool append_columnar_batch(std::string& out, std::span<const reader::PlayerRecord> players);

// Standard base64 with padding, for carriers that only take text.
std::string to_base64(std::string_view bytes);

}  // namespace quorvane::protocol
