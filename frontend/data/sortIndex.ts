// One column's order of a whole players list, worked out once (in steps, see buildSortIndex) so
// that any part of the list — what the filters and the search leave — comes out sorted in one
// pass over it instead of a sort per keystroke or click. The order is sortPlayers' own: numbers
// by difference, anything else as text in the user's collation, equal values in list order in
// both directions.
import type { Player } from "./player.ts";
import { textRanks, type SortDirection, type SortValue } from "./sort.ts";

// Keyed, sorted and merged this many at a time, with a pause after each.
const CHUNK = 1024;
// Few distinct texts (positions, feet, clubs) are ranked once, then sorted as numbers.
const FEW_TEXTS = 4096;

export class SortIndex {
  readonly players: readonly Player[];
  // List positions in ascending order, and for each place there the number of its group of
  // equal values.
  readonly #order: Int32Array;
  readonly #group: Int32Array;
  readonly #rowOf: () => Map<Player, number>;

  constructor(
    players: readonly Player[],
    order: Int32Array,
    group: Int32Array,
    rowOf: () => Map<Player, number>,
  ) {
    this.players = players;
    this.#order = order;
    this.#group = group;
    this.#rowOf = rowOf;
  }

  /**
   * The given players of the list in the column's order; null for one not in the list.
   * `positions`, when known, are the part's places in the list, in the part's order.
   */
  sorted(
    part: readonly Player[],
    direction: SortDirection,
    positions?: Int32Array,
  ): Player[] | null {
    const n = this.players.length;
    let marks: Uint8Array | null = null;
    if (part !== this.players && positions?.length === part.length) {
      marks = new Uint8Array(n);
      for (let i = 0; i < positions.length; i++) {
        const row = positions[i]!;
        if (this.players[row] !== part[i] || marks[row]) return null;
        marks[row] = 1;
      }
    } else if (part !== this.players) {
      marks = new Uint8Array(n);
      const rowOf = this.#rowOf();
      for (const player of part) {
        const row = rowOf.get(player);
        if (row === undefined || marks[row]) return null;
        marks[row] = 1;
      }
    }
    const out: Player[] = [];
    const take = (at: number) => {
      const row = this.#order[at]!;
      if (!marks || marks[row]) out.push(this.players[row]!);
    };
    if (direction === "asc") {
      for (let at = 0; at < n; at++) take(at);
      return out;
    }
    // Groups from the last, each in list order.
    let end = n;
    while (end > 0) {
      let start = end - 1;
      while (start > 0 && this.#group[start - 1] === this.#group[end - 1]) start--;
      for (let at = start; at < end; at++) take(at);
      end = start;
    }
    return out;
  }
}

// How two places of the list compare by their keys; for texts few enough to rank, also each
// place's rank and the number of ranks.
interface KeyOrder {
  compare: (a: number, b: number) => number;
  ranks?: { of: Int32Array; count: number };
}

function keyOrder(keys: readonly SortValue[], collator: Intl.Collator): KeyOrder {
  if (keys.every((key) => typeof key === "number")) {
    const numbers = Float64Array.from(keys as number[]);
    return { compare: (a, b) => numbers[a]! - numbers[b]! };
  }
  if (keys.every((key) => typeof key === "string")) {
    const texts = keys as string[];
    if (new Set(texts).size <= FEW_TEXTS) {
      const ranks = textRanks(texts, collator);
      const of = Int32Array.from(texts, (key) => ranks.get(key)!);
      let count = 0;
      for (const rank of ranks.values()) count = Math.max(count, rank + 1);
      return { compare: (a, b) => of[a]! - of[b]!, ranks: { of, count } };
    }
  }
  return {
    compare: (a, b) => {
      const x = keys[a]!;
      const y = keys[b]!;
      if (typeof x === "number" && typeof y === "number") return x - y;
      return collator.compare(String(x), String(y));
    },
  };
}

// Places ordered by rank, in list order within a rank, in two passes over the list (a counting
// sort): the order a comparison sort by rank and then place gives, without the comparisons.
function rankOrder({ of, count }: { of: Int32Array; count: number }): Int32Array {
  const starts = new Int32Array(count + 1);
  for (let i = 0; i < of.length; i++) starts[of[i]! + 1]!++;
  for (let rank = 0; rank < count; rank++) starts[rank + 1]! += starts[rank]!;
  const order = new Int32Array(of.length);
  for (let i = 0; i < of.length; i++) order[starts[of[i]!]!++] = i;
  return order;
}

/**
 * Each player's position in the list, made when first asked for: one map serves every column's
 * index of the list, and a list sorted only as a whole never needs it.
 */
export function listPositions(players: readonly Player[]): () => Map<Player, number> {
  let positions: Map<Player, number> | null = null;
  return () => (positions ??= new Map(players.map((player, i) => [player, i])));
}

/** Builds a column's index in steps that pause every few thousand players (see steps.ts). */
export function* buildSortIndex(
  players: readonly Player[],
  sortValue: (player: Player) => SortValue,
  collator: Intl.Collator,
  positions: () => Map<Player, number> = listPositions(players),
): Generator<void, SortIndex> {
  const keys = new Array<SortValue>(players.length);
  for (let i = 0; i < players.length; i++) {
    keys[i] = sortValue(players[i]!);
    if ((i + 1) % CHUNK === 0) yield;
  }
  const { compare: compareKeys, ranks } = keyOrder(keys, collator);
  const n = players.length;
  if (ranks) {
    const order = rankOrder(ranks);
    yield;
    const group = new Int32Array(n);
    for (let at = 1; at < n; at++) {
      group[at] = group[at - 1]! + (ranks.of[order[at - 1]!] === ranks.of[order[at]!] ? 0 : 1);
    }
    return new SortIndex(players, order, group, positions);
  }
  // Equal values keep list order: the position decides last.
  const compare = (a: number, b: number) => compareKeys(a, b) || a - b;
  let order = Int32Array.from({ length: n }, (_, i) => i);
  for (let start = 0; start < n; start += CHUNK) {
    order.subarray(start, Math.min(n, start + CHUNK)).sort(compare);
    yield;
  }
  let spare = new Int32Array(n);
  for (let width = CHUNK; width < n; width *= 2) {
    for (let left = 0; left < n; left += 2 * width) {
      const middle = Math.min(n, left + width);
      const right = Math.min(n, left + 2 * width);
      let i = left;
      let j = middle;
      for (let k = left; k < right; k++) {
        if ((k + 1) % CHUNK === 0) yield;
        spare[k] =
          j >= right || (i < middle && compare(order[i]!, order[j]!) <= 0)
            ? order[i++]!
            : order[j++]!;
      }
    }
    [order, spare] = [spare, order];
  }
  const group = new Int32Array(n);
  for (let at = 1; at < n; at++) {
    group[at] = group[at - 1]! + (compareKeys(order[at - 1]!, order[at]!) === 0 ? 0 : 1);
    if (at % CHUNK === 0) yield;
  }
  return new SortIndex(players, order, group, positions);
}
