// The filter model and how it narrows a player list. A player that lacks the data a filter asks
// about is never excluded by that filter, so filters for data the live source cannot give yet
// stay harmless.
import type { LeagueTier, Player, PositionCode, VisibleAttributeName } from "./player.ts";
import { attributeColumn, playedPositions, positionBits } from "./listIndex.ts";
import { strongFootAt } from "./display.ts";

export type TriState = "off" | "include" | "exclude";

// Bounds are inclusive; an absent bound is unbounded on that side.
export interface Range {
  min?: number;
  max?: number;
}

export type ContractStatus = "all" | "expiring" | "free";

export interface FilterState {
  positions: Partial<Record<PositionCode, TriState>>;
  strongLeft: TriState;
  strongRight: TriState;
  age: Range;
  value: Range;
  height: Range;
  attributes: Partial<Record<VisibleAttributeName, Range>>;
  wage: Range;
  nationality: string[];
  club: string[];
  leagueTier: LeagueTier[];
  contractStatus: ContractStatus | null;
}

export function defaultFilters(): FilterState {
  return {
    positions: {},
    strongLeft: "off",
    strongRight: "off",
    age: {},
    value: {},
    height: {},
    attributes: {},
    wage: {},
    nationality: [],
    club: [],
    leagueTier: [],
    contractStatus: null,
  };
}

function present<T>(value: T | null | undefined): value is T {
  return value !== undefined && value !== null;
}

// A bound of 0 is a bound.
function bounded(range: Range | undefined): boolean {
  return range !== undefined && (present(range.min) || present(range.max));
}

function nonEmpty(list: readonly unknown[] | undefined): boolean {
  return list !== undefined && list.length > 0;
}

export function activeFilterCount(filters: FilterState): number {
  let count = 0;
  for (const state of Object.values(filters.positions ?? {})) if (state !== "off") count++;
  if (filters.strongLeft !== "off") count++;
  if (filters.strongRight !== "off") count++;
  for (const range of [filters.age, filters.value, filters.height]) if (bounded(range)) count++;
  for (const range of Object.values(filters.attributes ?? {})) if (bounded(range)) count++;
  if (bounded(filters.wage)) count++;
  for (const list of [filters.nationality, filters.club, filters.leagueTier]) {
    if (nonEmpty(list)) count++;
  }
  if (present(filters.contractStatus) && filters.contractStatus !== "all") count++;
  return count;
}

// A value the player lacks (null or absent) passes.
function within(value: number | null | undefined, range: Range | undefined): boolean {
  if (!present(value) || range === undefined) return true;
  if (present(range.min) && value < range.min) return false;
  if (present(range.max) && value > range.max) return false;
  return true;
}

function footPasses(state: TriState, foot: number | undefined): boolean {
  if (state === "include") return (foot ?? 0) >= strongFootAt;
  if (state === "exclude") return !((foot ?? 0) >= strongFootAt);
  return true;
}

function allowedBy<T>(list: readonly T[] | undefined, value: T | null | undefined): boolean {
  return list === undefined || list.length === 0 || !present(value) || list.includes(value);
}

function contractPasses(
  status: ContractStatus | null | undefined,
  expiry: string | null,
  now: Date,
): boolean {
  if (!present(status) || status === "all" || !present(expiry)) return true;
  if (status === "free") return expiry === "";
  const year = /\d{4}/.exec(expiry);
  return year === null || Number(year[0]) <= now.getFullYear() + 1;
}

interface AttributeBound {
  column: Float64Array;
  min: number;
  max: number;
}

// The test applyFilters makes, by position in `players`; null when no filter is active. The
// list views join it with the name search in one pass.
export function filterMatcher(
  players: readonly Player[],
  filters: FilterState,
  now: Date = new Date(),
): ((i: number) => boolean) | null {
  if (activeFilterCount(filters) === 0) return null;

  const included: PositionCode[] = [];
  const excluded: PositionCode[] = [];
  for (const [code, state] of Object.entries(filters.positions ?? {}) as [
    PositionCode,
    TriState,
  ][]) {
    if (state === "include") included.push(code);
    else if (state === "exclude") excluded.push(code);
  }
  const includedBits = positionBits(included);
  const excludedBits = positionBits(excluded);
  const played = included.length + excluded.length > 0 ? playedPositions(players) : null;
  // Every entry takes part, even one with both bounds cleared: it then asks for 1 to 20.
  const attributeBounds: AttributeBound[] = Object.entries(filters.attributes ?? {}).map(
    ([name, range]) => ({
      column: attributeColumn(players, name as VisibleAttributeName),
      min: present(range?.min) ? range.min : 1,
      max: present(range?.max) ? range.max : 20,
    }),
  );

  return (i) => {
    const player = players[i]!;
    if (played !== null) {
      const bits = played[i]!;
      if ((bits & excludedBits) !== 0) return false;
      if (included.length > 0 && (bits & includedBits) === 0) return false;
    }
    if (!footPasses(filters.strongLeft, player.foot?.left)) return false;
    if (!footPasses(filters.strongRight, player.foot?.right)) return false;
    if (!within(player.age, filters.age)) return false;
    if (!within(player.value, filters.value)) return false;
    if (!within(player.height, filters.height)) return false;
    for (const bound of attributeBounds) {
      const value = bound.column[i]!;
      if (value < bound.min || value > bound.max) return false;
    }
    if (!within(player.wage, filters.wage)) return false;
    if (!allowedBy(filters.nationality, player.nationality)) return false;
    if (!allowedBy(filters.club, player.club)) return false;
    if (!allowedBy(filters.leagueTier, player.leagueTier)) return false;
    return contractPasses(filters.contractStatus, player.contractExpiry, now);
  };
}

// `now` fixes the calendar year that "expiring" is measured against.
export function applyFilters(
  players: Player[],
  filters: FilterState,
  now: Date = new Date(),
): Player[] {
  const matches = filterMatcher(players, filters, now);
  if (matches === null) return players;
  const kept: Player[] = [];
  for (let i = 0; i < players.length; i++) if (matches(i)) kept.push(players[i]!);
  return kept;
}
