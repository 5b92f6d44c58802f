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
  readonly #rowOf: Map<Player, number>;

  constructor(
    players: readonly Player[],
    order: Int32Array,
    group: Int32Array,
    rowOf: Map<Player, number>,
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
      for (const player of part) {
        const row = this.#rowOf.get(player);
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

function keyComparator(keys: readonly SortValue[], collator: Intl.Collator) {
  if (keys.every((key) => typeof key === "number")) {
    const numbers = Float64Array.from(keys as number[]);
    return (a: number, b: number) => numbers[a]! - numbers[b]!;
  }
  if (keys.every((key) => typeof key === "string")) {
    const texts = keys as string[];
    if (new Set(texts).size <= FEW_TEXTS) {
      const ranks = textRanks(texts, collator);
      const ranked = Int32Array.from(keys as string[], (key) => ranks.get(key)!);
      return (a: number, b: number) => ranked[a]! - ranked[b]!;
    }
  }
  return (a: number, b: number) => {
    const x = keys[a]!;
    const y = keys[b]!;
    if (typeof x === "number" && typeof y === "number") return x - y;
    return collator.compare(String(x), String(y));
  };
}

/** Each player's position in the list: one map serves every column's index of the list. */
export const listPositions = (players: readonly Player[]) =>
  new Map(players.map((player, i) => [player, i]));

/** Builds a column's index in steps that pause every few thousand players (see steps.ts). */
export function* buildSortIndex(
  players: readonly Player[],
  sortValue: (player: Player) => SortValue,
  collator: Intl.Collator,
  positions: Map<Player, number> = listPositions(players),
): Generator<void, SortIndex> {
  const keys = new Array<SortValue>(players.length);
  for (let i = 0; i < players.length; i++) {
    keys[i] = sortValue(players[i]!);
    if ((i + 1) % CHUNK === 0) yield;
  }
  const compareKeys = keyComparator(keys, collator);
  // Equal values keep list order: the position decides last.
  const compare = (a: number, b: number) => compareKeys(a, b) || a - b;
  const n = players.length;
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
