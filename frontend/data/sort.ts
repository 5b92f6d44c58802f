// Stable sorting of player lists by one sort value, as the list views sort: numbers by
// difference, anything else as text in the user's collation. Equal values keep their order in
// both directions.
import type { Player } from "./player.ts";

export type SortValue = number | string;
export type SortDirection = "asc" | "desc";

let sharedCollator: Intl.Collator | undefined;

export function userCollator(): Intl.Collator {
  return (sharedCollator ??= new Intl.Collator());
}

// Comparing whole texts through the collator costs far more than comparing numbers, and sort
// values repeat a lot (a few dozen position labels over thousands of players), so each distinct
// text is ranked once and the list is sorted by rank.
export function textRanks(keys: readonly string[], collator: Intl.Collator): Map<string, number> {
  const distinct = [...new Set(keys)].sort(collator.compare);
  const ranks = new Map<string, number>();
  let rank = 0;
  distinct.forEach((text, i) => {
    if (i > 0 && collator.compare(distinct[i - 1]!, text) !== 0) rank++;
    ranks.set(text, rank);
  });
  return ranks;
}

export function sortPlayers(
  players: readonly Player[],
  sortValue: (player: Player) => SortValue,
  direction: SortDirection = "asc",
  collator: Intl.Collator = userCollator(),
): Player[] {
  const keys = players.map(sortValue);
  const sign = direction === "desc" ? -1 : 1;
  let compare: (a: number, b: number) => number;
  if (keys.every((key) => typeof key === "number")) {
    const numbers = keys;
    compare = (a, b) => sign * (numbers[a]! - numbers[b]!);
  } else if (keys.every((key) => typeof key === "string")) {
    const ranks = textRanks(keys, collator);
    const ranked = keys.map((key) => ranks.get(key)!);
    compare = (a, b) => sign * (ranked[a]! - ranked[b]!);
  } else {
    compare = (a, b) => {
      const x = keys[a];
      const y = keys[b];
      if (typeof x === "number" && typeof y === "number") return sign * (x - y);
      return sign * collator.compare(String(x), String(y));
    };
  }
  const order = players.map((_, i) => i).sort((a, b) => compare(a, b) || 0);
  return order.map((i) => players[i]!);
}
