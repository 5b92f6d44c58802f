#pragma once
// What a diff says of the players, decided without the database: whether a player changed between
// two of his records and how, and the order (and top cut) of the changed, appeared and left lists.
// The store walks the two reads and hands their records here.
#include <cstddef>
#include <optional>

#include "history/store.hpp"
#include "reader/record.hpp"

namespace quorvane::history {

// The player as he was then and is now, when his development differs (attributes, hidden
// attributes, CA, PA, value, reputations, positions); nothing when it does not.
std::optional<ChangedPlayer> compare(const reader::PlayerRecord& then, const reader::PlayerRecord& now);

PlayerSummary summary_of(const reader::PlayerRecord& record);

// Sets the totals, then orders the lists (changed by CA change descending, appeared and left by CA
// descending; then uid ascending). top > 0 first keeps the top players with the largest CA change
// either way, and as many appeared and left.
void rank(Diff& diff, std::size_t top);

}  // namespace quorvane::history
