// The filter model and how it narrows a player list. A player that lacks the data a filter asks
// about is never excluded by that filter, so filters for data the live source cannot give yet
// stay harmless.
import type { LeagueTier, Player, PositionCode, VisibleAttributeName } from "./player.ts";
import { attributeColumn, playedPositions, positionBits } from "./listIndex.ts";
import { strongFootAt, type Mode } from "./display.ts";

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
  // How many of the bounded attributes a player must meet; absent (as in every preset saved
  // before it existed) or at least their number means all of them.
  attributeMatch?: number;
  // Current and potential ability, 1 to 200; only where abilities are shown (not Scout mode).
  ca?: Range;
  pa?: Range;
  // Only players on the user's shortlist.
  shortlisted?: boolean;
}

// What a filter state is applied against besides the players themselves.
export interface FilterContext {
  // Fixes the calendar year that "expiring" is measured against.
  now?: Date;
  // Abilities are hidden in Scout mode, so their bounds are not applied there. Absent: applied.
  mode?: Mode;
  // The shortlisted uids; absent is an empty shortlist.
  shortlist?: readonly number[];
}

export const abilityLimits = { lowest: 1, highest: 200 } as const;

export function abilitiesShown(mode: Mode | undefined): boolean {
  return mode !== "scout";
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

// Names of the attribute entries with a bound: the N of "at least K of N".
// Whether the filters bound CA or PA, which only modes that show abilities apply.
export function boundsAbilities(filters: FilterState): boolean {
  return bounded(filters.ca) || bounded(filters.pa);
}

// Where a mode leaves the CA and PA bounds out, said beside them.
export const abilityBoundNote = "Applies in Full and Moneyball";

export function boundedAttributes(filters: FilterState): VisibleAttributeName[] {
  return (Object.entries(filters.attributes ?? {}) as [VisibleAttributeName, Range][])
    .filter(([, range]) => bounded(range))
    .map(([name]) => name);
}

// K of "at least K of N", from 1 to N; N when the stored value is absent or makes no sense.
export function attributeMatchNeeded(filters: FilterState): number {
  const n = boundedAttributes(filters).length;
  const k = filters.attributeMatch;
  if (typeof k !== "number" || !Number.isInteger(k) || k >= n) return n;
  return Math.max(1, k);
}

// The match count belongs to the attribute filter: on its own it filters nothing.
export function activeFilterCount(filters: FilterState, mode?: Mode): number {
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
  if (abilitiesShown(mode)) {
    for (const range of [filters.ca, filters.pa]) if (bounded(range)) count++;
  }
  if (filters.shortlisted === true) count++;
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

// "At least K of N": null when all bounded attributes must hold, which keeps the plain rule (and
// its tolerance of values a player does not have). Otherwise a player needs K bounds met, and a
// value he does not have meets none. Entries without a bound still ask for a value from 1 to 20.
function someOfRule(
  players: readonly Player[],
  filters: FilterState,
): ((i: number) => boolean) | null {
  const names = boundedAttributes(filters);
  const needed = attributeMatchNeeded(filters);
  if (needed >= names.length) return null;
  const bounds = names.map((name) => {
    const range = filters.attributes[name]!;
    return {
      column: attributeColumn(players, name),
      min: present(range.min) ? range.min : 1,
      max: present(range.max) ? range.max : 20,
    };
  });
  const unbounded = (Object.entries(filters.attributes ?? {}) as [VisibleAttributeName, Range][])
    .filter(([, range]) => !bounded(range))
    .map(([name]) => attributeColumn(players, name));
  const spare = bounds.length - needed;
  return (i) => {
    for (const column of unbounded) if (column[i]! < 1 || column[i]! > 20) return false;
    let met = 0;
    let missed = 0;
    for (const bound of bounds) {
      const value = bound.column[i]!;
      // NaN fails both tests, so a missing value is not met.
      if (value >= bound.min && value <= bound.max) {
        if (++met >= needed) return true;
      } else if (++missed > spare) return false;
    }
    return false;
  };
}

// The test applyFilters makes, by position in `players`; null when no filter is active. The
// list views join it with the name search in one pass.
export function filterMatcher(
  players: readonly Player[],
  filters: FilterState,
  context: FilterContext = {},
): ((i: number) => boolean) | null {
  if (activeFilterCount(filters, context.mode) === 0) return null;
  const now = context.now ?? new Date();

  const included: PositionCode[] = [];
  const excluded: PositionCode[] = [];
  for (const [code, state] of Object.entries(filters.positions ?? {}) as [
    PositionCode,
    TriState,
  ][]) {
    if (state === "include") included.push(code);
    else if (state === "exclude") excluded.push(code);
  }
  // Only the filters that are set are tested, the cheap column lookups first: on long lists
  // each test skipped is a pass over every player saved.
  const checks: ((i: number) => boolean)[] = [];
  if (included.length + excluded.length > 0) {
    const played = playedPositions(players);
    const includedBits = positionBits(included);
    const excludedBits = positionBits(excluded);
    checks.push(
      (i) =>
        (played[i]! & excludedBits) === 0 &&
        (included.length === 0 || (played[i]! & includedBits) !== 0),
    );
  }
  const attributeRule = someOfRule(players, filters);
  if (attributeRule !== null) checks.push(attributeRule);
  else {
    // Every entry takes part, even one with both bounds cleared: it then asks for 1 to 20.
    for (const [name, range] of Object.entries(filters.attributes ?? {})) {
      const column = attributeColumn(players, name as VisibleAttributeName);
      const min = present(range?.min) ? range.min : 1;
      const max = present(range?.max) ? range.max : 20;
      checks.push((i) => !(column[i]! < min || column[i]! > max));
    }
  }
  const onPlayer = (test: (player: Player) => boolean) => checks.push((i) => test(players[i]!));
  if (filters.strongLeft !== "off") onPlayer((p) => footPasses(filters.strongLeft, p.foot?.left));
  if (filters.strongRight !== "off")
    onPlayer((p) => footPasses(filters.strongRight, p.foot?.right));
  const ranges: [Range | undefined, (player: Player) => number | null | undefined][] = [
    [filters.age, (p) => p.age],
    [filters.value, (p) => p.value],
    [filters.height, (p) => p.height],
    [filters.wage, (p) => p.wage],
  ];
  if (abilitiesShown(context.mode))
    ranges.push([filters.ca, (p) => p.ca], [filters.pa, (p) => p.pa]);
  for (const [range, read] of ranges) {
    if (bounded(range)) onPlayer((p) => within(read(p), range));
  }
  if (filters.shortlisted === true) {
    const shortlist = new Set(context.shortlist ?? []);
    onPlayer((p) => shortlist.has(p.uid));
  }
  if (nonEmpty(filters.nationality)) onPlayer((p) => allowedBy(filters.nationality, p.nationality));
  if (nonEmpty(filters.club)) onPlayer((p) => allowedBy(filters.club, p.club));
  if (nonEmpty(filters.leagueTier)) onPlayer((p) => allowedBy(filters.leagueTier, p.leagueTier));
  if (present(filters.contractStatus) && filters.contractStatus !== "all") {
    onPlayer((p) => contractPasses(filters.contractStatus, p.contractExpiry, now));
  }

  if (checks.length === 1) return checks[0]!;
  return (i) => {
    for (const check of checks) if (!check(i)) return false;
    return true;
  };
}

export function applyFilters(
  players: Player[],
  filters: FilterState,
  context: FilterContext = {},
): Player[] {
  const matches = filterMatcher(players, filters, context);
  if (matches === null) return players;
  const kept: Player[] = [];
  for (let i = 0; i < players.length; i++) if (matches(i)) kept.push(players[i]!);
  return kept;
}
