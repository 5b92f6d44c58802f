/*
 * Decides how a read joins the stored history by merging two sequences sorted by uid: the read's
 * players and one line's open versions. order_by_uid has to run first, then version for each
 * stored row, then finish; choose_plan compares the finished plans.
 */
#include "history/save_plan.hpp"

#include <algorithm>
#include <map>

namespace quorvane::history {

std::uint32_t year_of(std::span<const reader::PlayerRecord> players) {
  std::map<std::uint32_t, std::size_t> votes;
  for (const auto& p : players) {
    if (p.birth_year > 0 && p.age > 0) ++votes[std::uint32_t{p.birth_year} + p.age];
  }
  std::uint32_t year = 0;
  std::size_t best = 0;
  for (const auto& [y, n] : votes) {
    // The map is walked from the earliest year up and only a larger count replaces the best, so a
    // tie goes to the earlier year: 2024 and 2025 with three votes apiece give 2024.
    if (n > best) year = y, best = n;
  }
  return year;
}

bool may_follow(std::uint32_t line_year, std::uint32_t year) { return year == 0 || line_year == 0 || line_year <= year; }

void order_by_uid(std::vector<EncodedPlayer>& players) {
  std::stable_sort(players.begin(), players.end(), [](const EncodedPlayer& x, const EncodedPlayer& y) { return x.uid < y.uid; });
  players.erase(std::unique(players.begin(), players.end(),
                            [](const EncodedPlayer& x, const EncodedPlayer& y) { return x.uid == y.uid; }),
                players.end());
}

LinePlanner::LinePlanner(std::int64_t save_key, std::span<const EncodedPlayer> players) : players_(players) {
  plan_.save_key = save_key;
}

void LinePlanner::version(std::uint32_t uid, std::int64_t from, std::span<const std::uint8_t> data) {
  // Players of the read the line does not hold (yet) are stored.
  while (next_ < players_.size() && players_[next_].uid < uid) plan_.store.push_back(next_++);
  if (next_ == players_.size() || uid < players_[next_].uid) {
    plan_.close.emplace_back(uid, from);  // in the line's last read, not in this one
    return;
  }
  ++plan_.matches;
  const auto& now = players_[next_];
  // A changed player ends the old version and stores a new one; one whose index alone differs
  // keeps the stored version.
  if (!same_apart_from_index(data, now.data)) {
    plan_.close.emplace_back(uid, from);
    plan_.store.push_back(next_);
  } else if (!std::ranges::equal(data, now.data)) {
    plan_.moved.push_back({now.uid, now.index});
  }
  ++next_;
}

SavePlan LinePlanner::finish() && {
  while (next_ < players_.size()) plan_.store.push_back(next_++);
  return std::move(plan_);
}

SavePlan choose_plan(std::vector<SavePlan> candidates, std::size_t player_count) {
  SavePlan best;
  for (auto& plan : candidates) {
    // Five players need three matches, since 2 * 2 < 5. The strict comparison keeps the earlier
    // candidate on a tie.
    if (2 * plan.matches >= player_count && plan.matches > best.matches) best = std::move(plan);
  }
  if (best.save_key == 0) {
    best.store.resize(player_count);
    for (std::size_t i = 0; i < player_count; ++i) best.store[i] = i;
  }
  return best;
}

}  // namespace quorvane::history
