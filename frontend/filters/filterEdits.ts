// Pure edits of a filter state, one per control of the filter panel. Each returns a new state
// and leaves the old one untouched, as the store expects.
import type { FilterState, Range, TriState } from "../data/filters.ts";
import type { PositionCode, VisibleAttributeName } from "../data/player.ts";

export const nextTriState: Record<TriState, TriState> = {
  off: "include",
  include: "exclude",
  exclude: "off",
};

export function triStatePrefix(state: TriState): string {
  return state === "include" ? "+" : state === "exclude" ? "−" : "";
}

// An absent bound stays absent: the range never holds an undefined key.
export function makeRange(min: number | undefined, max: number | undefined): Range {
  const range: Range = {};
  if (min !== undefined) range.min = min;
  if (max !== undefined) range.max = max;
  return range;
}

// What a number input's text means as a bound: empty removes it, anything else sets it.
export function boundFromInput(text: string): number | undefined {
  if (text.trim() === "") return undefined;
  const value = Number(text);
  return Number.isFinite(value) ? value : undefined;
}

export function cyclePosition(filters: FilterState, code: PositionCode): FilterState {
  const state = filters.positions[code] ?? "off";
  return { ...filters, positions: { ...filters.positions, [code]: nextTriState[state] } };
}

export type FootKey = "strongLeft" | "strongRight";

export function cycleFoot(filters: FilterState, foot: FootKey): FilterState {
  return { ...filters, [foot]: nextTriState[filters[foot]] };
}

export type RangeKey = "age" | "value" | "height" | "wage" | "ca" | "pa";

export function setRangeBound(
  filters: FilterState,
  key: RangeKey,
  side: "min" | "max",
  bound: number | undefined,
): FilterState {
  // Ability ranges are absent from filter states saved before they existed.
  const range = filters[key] ?? {};
  const next = side === "min" ? makeRange(bound, range.max) : makeRange(range.min, bound);
  return { ...filters, [key]: next };
}

// Clearing both bounds keeps the entry; only removeAttributeBound deletes it.
export function setAttributeBound(
  filters: FilterState,
  name: VisibleAttributeName,
  side: "min" | "max",
  bound: number | undefined,
): FilterState {
  const range = filters.attributes[name] ?? {};
  const next = side === "min" ? makeRange(bound, range.max) : makeRange(range.min, bound);
  return { ...filters, attributes: { ...filters.attributes, [name]: next } };
}

export function removeAttributeBound(
  filters: FilterState,
  name: VisibleAttributeName,
): FilterState {
  const attributes = { ...filters.attributes };
  delete attributes[name];
  return { ...filters, attributes };
}
