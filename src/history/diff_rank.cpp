/*
 * Decides which players count as changed and puts a diff's lists in their final order. compare
 * builds one entry from a player's two records, and rank works on the filled Diff in place,
 * counting, cutting and sorting its lists. Ties in every ordering fall back to the uid, so the
 * same players come out in the same order each time.
 */
#include "history/diff_rank.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace quorvane::history {

namespace {

// Name, age, height, feet and record index are left out, so a difference in those alone is no
// change.
bool same_development(const reader::PlayerRecord& a, const reader::PlayerRecord& b) {
  return a.attrs == b.attrs && a.hidden == b.hidden && a.ca == b.ca && a.pa == b.pa && a.value == b.value &&
         a.rep_world == b.rep_world && a.rep_home == b.rep_home && a.rep_current == b.rep_current &&
         a.positions == b.positions;
}

void add_map_changes(const reader::ByteMap& before, const reader::ByteMap& after, std::vector<AttributeChange>& out) {
  for (const auto entry : after) {
    const auto old = before.get(entry.name);
    // A name missing from the older map has no value to compare with and is skipped.
    if (old && *old != entry.value) out.push_back({std::string(entry.name), {*old, entry.value}});
  }
}

}  // namespace

std::optional<ChangedPlayer> compare(const reader::PlayerRecord& then, const reader::PlayerRecord& now) {
  if (same_development(then, now)) return std::nullopt;
  ChangedPlayer changed{now.uid, now.name, {then.ca, now.ca}, {then.pa, now.pa}, {then.value, now.value}, {}};
  add_map_changes(then.attrs, now.attrs, changed.attributes);
  add_map_changes(then.hidden, now.hidden, changed.attributes);
  return changed;
}

PlayerSummary summary_of(const reader::PlayerRecord& r) { return {r.uid, r.name, r.ca, r.pa, r.value}; }

void rank(Diff& diff, std::size_t top) {
  const auto rise = [](const ChangedPlayer& p) { return p.ca.after - p.ca.before; };
  const auto by_rise = [&](const ChangedPlayer& x, const ChangedPlayer& y) {
    return rise(x) != rise(y) ? rise(x) > rise(y) : x.uid < y.uid;
  };
  const auto by_ca = [](const PlayerSummary& x, const PlayerSummary& y) { return x.ca != y.ca ? x.ca > y.ca : x.uid < y.uid; };
  // Counted before any cut, so the totals still cover players dropped below.
  diff.changed_total = diff.changed.size();
  diff.appeared_total = diff.appeared.size();
  diff.left_total = diff.left.size();
  if (top > 0 && diff.changed.size() > top) {
    // The largest moves either way: risers and fallers both stay in view.
    std::sort(diff.changed.begin(), diff.changed.end(), [&](const ChangedPlayer& x, const ChangedPlayer& y) {
      const auto mx = std::abs(rise(x)), my = std::abs(rise(y));
      return mx != my ? mx > my : by_rise(x, y);
    });
    // With top 2 and CA changes of +5, -8 and +1, this keeps -8 and +5; the sort below then puts
    // +5 first.
    diff.changed.resize(top);
  }
  std::sort(diff.changed.begin(), diff.changed.end(), by_rise);
  std::sort(diff.appeared.begin(), diff.appeared.end(), by_ca);
  std::sort(diff.left.begin(), diff.left.end(), by_ca);
  if (top > 0) {
    // Cut only after sorting, so those with the highest CA stay.
    if (diff.appeared.size() > top) diff.appeared.resize(top);
    if (diff.left.size() > top) diff.left.resize(top);
  }
}

}  // namespace quorvane::history
