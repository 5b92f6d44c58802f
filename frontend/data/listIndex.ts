// Per-list lookup tables for filtering and searching long player lists. Lists and players are
// never edited, so a table built for one list stays true for as long as that list exists; typing
// in the search box or moving a filter then walks plain arrays instead of looking into 100,000
// differently shaped objects again and again.
import {
  positionCodes,
  type Player,
  type PositionCode,
  type VisibleAttributeName,
} from "./player.ts";
import { playsPositionAt } from "./positions.ts";

interface ListIndex {
  names?: string[];
  positions?: Int32Array;
  counts?: Record<PositionCode, number>;
  attributes: Map<VisibleAttributeName, Float64Array>;
}

const indexes = new WeakMap<readonly Player[], ListIndex>();

function indexOf(players: readonly Player[]): ListIndex {
  let index = indexes.get(players);
  if (!index) indexes.set(players, (index = { attributes: new Map() }));
  return index;
}

const codeBits = Object.fromEntries(positionCodes.map((code, i) => [code, 1 << i])) as Record<
  PositionCode,
  number
>;

// One bit per position code, in the order of positionCodes.
export function positionBits(codes: readonly PositionCode[]): number {
  let bits = 0;
  for (const code of codes) bits |= codeBits[code] ?? 0;
  return bits;
}

// Each player's name lower-cased, in list order.
export function lowerCaseNames(players: readonly Player[]): string[] {
  const index = indexOf(players);
  return (index.names ??= players.map((player) => player.name.toLowerCase()));
}

// For each player the bits of the codes he plays (familiarity 10 or more), in list order.
export function playedPositions(players: readonly Player[]): Int32Array {
  const index = indexOf(players);
  if (!index.positions) {
    const bits = new Int32Array(players.length);
    players.forEach((player, i) => {
      let played = 0;
      const familiarity = player.positionFamiliarity as Record<string, number | undefined>;
      for (const code in familiarity) {
        if ((familiarity[code] ?? 0) >= playsPositionAt)
          played |= codeBits[code as PositionCode] ?? 0;
      }
      bits[i] = played;
    });
    index.positions = bits;
  }
  return index.positions;
}

// One attribute of every player, in list order; NaN where a player has no number for it, which
// passes every bound.
export function attributeColumn(
  players: readonly Player[],
  name: VisibleAttributeName,
): Float64Array {
  const index = indexOf(players);
  let column = index.attributes.get(name);
  if (!column) {
    column = new Float64Array(players.length);
    players.forEach((player, i) => {
      const value = player.attributes[name];
      column![i] = typeof value === "number" ? value : NaN;
    });
    index.attributes.set(name, column);
  }
  return column;
}

// How many players of the list play each code, as the position chips count them.
export function positionCounts(players: readonly Player[]): Record<PositionCode, number> {
  const index = indexOf(players);
  return (index.counts ??= countPositions(playedPositions(players)));
}

function countPositions(played: Int32Array): Record<PositionCode, number> {
  const counts = new Array<number>(positionCodes.length).fill(0);
  for (const bits of played) {
    for (let i = 0; bits >> i !== 0; i += 1) if ((bits >> i) & 1) counts[i]! += 1;
  }
  return Object.fromEntries(positionCodes.map((code, i) => [code, counts[i]!])) as Record<
    PositionCode,
    number
  >;
}
