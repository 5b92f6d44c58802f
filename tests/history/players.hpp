#pragma once
// Reads as the reader hands them over, made up directly: every record of one read shares its
// attribute-name lists, as decoded records do.
#include <cstdint>
#include <vector>

#include "reader/record.hpp"

namespace quorvane::testing {

// count players with uids first_uid, first_uid + 1, …, deterministic in seed, aged against year.
std::vector<reader::PlayerRecord> make_read(std::size_t count, std::uint32_t seed, std::uint32_t first_uid = 1000,
                                            std::uint32_t year = 2026);

// The same players a season of development later: every `every`-th player gains CA and some
// attributes; everybody is a year older (birth years stay).
std::vector<reader::PlayerRecord> develop(std::vector<reader::PlayerRecord> players, std::size_t every,
                                          std::uint32_t year);

// A record as it comes back from the history (the name pointer never leaves the reader).
reader::PlayerRecord without_pointer(reader::PlayerRecord record);

}  // namespace quorvane::testing
