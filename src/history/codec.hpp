#pragma once
// One player record as the bytes a stored version keeps: small integers as varints, attribute maps
// as their values only (the names live once in the database, referred to by number), and the age
// left out when it follows from the birth year and the read's year, so that a new season alone
// does not make every player look changed.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "reader/record.hpp"

namespace quorvane::history {

using NameListPtr = std::shared_ptr<const reader::ByteMap::Names>;

// Numbers for the attribute-name lists; 0 stands for an empty map.
struct NameListIds {
  std::uint32_t attrs = 0;
  std::uint32_t hidden = 0;
};

void encode_record(const reader::PlayerRecord& record, NameListIds lists, std::uint32_t year,
                   std::vector<std::uint8_t>& out);

// The record back, with its uid given from outside (it is the stored row's key), or nothing when
// the bytes are malformed or refer to a list the lookup does not know.
template <class Lookup>
std::optional<reader::PlayerRecord> decode_record(std::span<const std::uint8_t> bytes, std::uint32_t uid,
                                                  std::uint32_t year, const Lookup& list_by_id);

// Whether two encoded records differ in nothing but the record index. The index is the game's
// bookkeeping (it moves when others join or leave the array), not a change in the player.
bool same_apart_from_index(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

// The players of one read whose record index is not the one their stored version holds, by uid
// ascending: the uid as the step from the one before, then the index, each a varint.
struct IndexMove {
  std::uint32_t uid = 0;
  std::uint32_t index = 0;
};
void encode_moves(std::span<const IndexMove> moves, std::vector<std::uint8_t>& out);
std::optional<std::vector<IndexMove>> decode_moves(std::span<const std::uint8_t> bytes);

// The lists a stored version refers to, read from its first bytes.
std::optional<NameListIds> encoded_lists(std::span<const std::uint8_t> bytes);

// Decoding with the lists already looked up.
std::optional<reader::PlayerRecord> decode_record_with(std::span<const std::uint8_t> bytes, std::uint32_t uid,
                                                       std::uint32_t year, const NameListPtr& attrs,
                                                       const NameListPtr& hidden);

template <class Lookup>
std::optional<reader::PlayerRecord> decode_record(std::span<const std::uint8_t> bytes, std::uint32_t uid,
                                                  std::uint32_t year, const Lookup& list_by_id) {
  const auto lists = encoded_lists(bytes);
  if (!lists) return std::nullopt;
  NameListPtr attrs = lists->attrs ? list_by_id(lists->attrs) : nullptr;
  NameListPtr hidden = lists->hidden ? list_by_id(lists->hidden) : nullptr;
  if ((lists->attrs && !attrs) || (lists->hidden && !hidden)) return std::nullopt;
  return decode_record_with(bytes, uid, year, attrs, hidden);
}

}  // namespace quorvane::history
