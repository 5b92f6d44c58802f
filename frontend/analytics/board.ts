// The scout board's rows: every player of the peer group scored against that group once, and the
// orders the board can show them in. Sorting only reorders finished rows; it never rescores.
import type { Player } from "../data/player";
import { playerBestPosition } from "../data/positions";
import { sortPlayers, userCollator, type SortDirection, type SortValue } from "../data/sort";
import { buildSortIndex } from "../data/sortIndex";
import type { RoleFitService } from "./roleFit";
import { roundHalfUpTo } from "./numbers";
import { drain } from "../data/steps";
import {
  BadgeConfig,
  computeBadges,
  costPerUnit,
  ValuePeerGroup,
  type Badge,
  type ValueScoreResult,
} from "./valuation";

export interface BoardRow {
  readonly player: Player;
  readonly result: ValueScoreResult;
  readonly badges: readonly Badge[];
  readonly lockedBadges: readonly string[];
  readonly perCaPoint: number | null;
}

export type BoardSortKey =
  "name" | "pos" | "age" | "value" | "wage" | "contract" | "score" | "perCa";

/** The players whose name holds the search text, any case; the filter panel plays no part. */
export function boardPeerGroup(players: readonly Player[], search: string): readonly Player[] {
  const needle = search.toLowerCase();
  if (needle === "") return players;
  return players.filter((player) => player.name.toLowerCase().includes(needle));
}

const ROWS_PER_STEP = 200;

/**
 * The board's rows as steps that pause every few hundred players (see steps.ts): one peer-group
 * computation for the whole list, so scoring n players stays O(n log n).
 */
export function* boardRowSteps(
  players: readonly Player[],
  search: string,
  provider: RoleFitService,
  now: number = Date.now(),
): Generator<void, BoardRow[]> {
  const group = boardPeerGroup(players, search);
  const peers = new ValuePeerGroup(group, provider, now);
  yield* peers.prepare();
  const rows: BoardRow[] = [];
  for (const player of group) {
    const result = peers.score(player);
    const { badges, lockedBadges } = computeBadges(player, result, BadgeConfig, now);
    rows.push({ player, result, badges, lockedBadges, perCaPoint: costPerUnit(player).perCaPoint });
    if (rows.length % ROWS_PER_STEP === 0) yield;
  }
  return rows;
}

export function boardRows(
  players: readonly Player[],
  search: string,
  provider: RoleFitService,
  now: number = Date.now(),
): BoardRow[] {
  return drain(boardRowSteps(players, search, provider, now));
}

export function boardSortValue(row: BoardRow, key: BoardSortKey): SortValue {
  const { player } = row;
  switch (key) {
    case "name":
      return player.name.toLowerCase();
    case "pos":
      return playerBestPosition(player);
    case "age":
      return player.age;
    case "value":
      return player.value ?? -1;
    case "wage":
      return player.wage ?? -1;
    case "contract":
      return player.contractExpiry ?? "";
    case "score":
      return row.result.score ?? -1;
    case "perCa":
      return row.perCaPoint ?? -1;
  }
}

// Orders worked out ahead (see presortBoardRows), by rows, then by key and direction.
const presorted = new WeakMap<readonly BoardRow[], Map<string, BoardRow[]>>();

/**
 * Works out the rows' order by `key` in steps (see steps.ts), so that sortBoardRows later answers
 * at once with the very order it would compute.
 */
export function* presortBoardRows(
  rows: readonly BoardRow[],
  key: BoardSortKey,
  direction: SortDirection,
): Generator<void, void> {
  const values = rows.map((row) => boardSortValue(row, key));
  let order: ArrayLike<number>;
  if (values.every((value) => typeof value === "number")) {
    // Numbers (the scores): one sort of positions, equal values in the rows' order.
    const numbers = Float64Array.from(values);
    const sign = direction === "desc" ? -1 : 1;
    order =
      tenthsOrder(numbers, sign) ??
      Int32Array.from(rows, (_, i) => i).sort(
        (a, b) => sign * (numbers[a]! - numbers[b]!) || a - b,
      );
  } else {
    const players = rows.map((row) => row.player);
    const at = new Map(players.map((player, i) => [player, i]));
    const index = yield* buildSortIndex(
      players,
      (player) => values[at.get(player)!]!,
      userCollator(),
    );
    order = Int32Array.from(index.sorted(players, direction)!, (player) => at.get(player)!);
  }
  yield;
  const sorted = Array.from(order, (i) => rows[i]!);
  let orders = presorted.get(rows);
  if (!orders) presorted.set(rows, (orders = new Map<string, BoardRow[]>()));
  orders.set(`${key} ${direction}`, sorted);
}

// Scores have one decimal between 0 and 100, and -1 stands for none.
const LOWEST_TENTHS = -10;
const HIGHEST_TENTHS = 1000;

/**
 * The order of positions by `numbers` (ascending for sign 1, descending for -1, equal numbers in
 * position order) counted out by tenths in one pass, when every number is a whole count of
 * tenths in the scores' range; null otherwise. The very order the comparison sort gives.
 */
function tenthsOrder(numbers: Float64Array, sign: number): Int32Array | null {
  const tenths = new Int32Array(numbers.length);
  for (let i = 0; i < numbers.length; i++) {
    const t = Math.round(numbers[i]! * 10);
    if (t / 10 !== numbers[i] || t < LOWEST_TENTHS || t > HIGHEST_TENTHS) return null;
    tenths[i] = sign > 0 ? t - LOWEST_TENTHS : HIGHEST_TENTHS - t;
  }
  const starts = new Int32Array(HIGHEST_TENTHS - LOWEST_TENTHS + 2);
  for (let i = 0; i < tenths.length; i++) starts[tenths[i]! + 1]!++;
  for (let b = 1; b < starts.length; b++) starts[b]! += starts[b - 1]!;
  const order = new Int32Array(numbers.length);
  for (let i = 0; i < tenths.length; i++) order[starts[tenths[i]!]!++] = i;
  return order;
}

/** Stable in both directions: rows that compare equal keep the peer group's order. */
export function sortBoardRows(
  rows: readonly BoardRow[],
  key: BoardSortKey,
  direction: SortDirection,
): BoardRow[] {
  const ready = presorted.get(rows)?.get(`${key} ${direction}`);
  if (ready) return [...ready];
  const rowOf = new Map<Player, BoardRow>();
  for (const row of rows) rowOf.set(row.player, row);
  return sortPlayers(
    rows.map((row) => row.player),
    (player) => boardSortValue(rowOf.get(player)!, key),
    direction,
  ).map((player) => rowOf.get(player)!);
}

/** The whole-number share of rows with complete money data, or null for an empty board. */
export function completeShare(rows: readonly BoardRow[]): number | null {
  if (rows.length === 0) return null;
  const complete = rows.reduce((n, row) => n + (row.result.dataComplete ? 1 : 0), 0);
  return roundHalfUpTo((complete / rows.length) * 100, 0);
}
