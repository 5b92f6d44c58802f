// A rectangle drawn on the scatter as a choice of players: the values it takes on each axis, the
// players inside, and the filter ranges that show exactly those players in the table.
import type { FilterState, Range } from "../data/filters.ts";
import type { Measure } from "./measures.ts";
import { rectToValues, type PixelRect, type PlotSize, type Scale, type Span } from "./scales.ts";

// One thing for each axis of the plot.
export interface XY<T> {
  x: T;
  y: T;
}

const perAxis = <T>(make: (axis: "x" | "y") => T): XY<T> => ({ x: make("x"), y: make("y") });

// Inclusive bounds in a measure's own steps; min above max selects nothing.
export interface Bounds {
  min: number;
  max: number;
}

// Whole-step values are drawn spread over their step's width, so that a thousand players of
// the same age and pace do not sit on one pixel. The log axis (money) and fits are not.
export function spreads(measure: Measure): boolean {
  return !measure.log && measure.step === 1;
}

// The values of a measure inside a span: the steps it covers (a whole-step value is inside when
// its step's middle is). Rounded to the step so that tenths stay tenths.
export function spanBounds(span: Span, measure: Measure): Bounds {
  const inverse = 1 / measure.step;
  // A value a pixel lands on exactly may come back a rounding error off it.
  const slack = (value: number) => 1e-9 * Math.max(1, Math.abs(value));
  const lo = span.lo * inverse;
  const hi = span.hi * inverse;
  return {
    min: Math.ceil(lo - slack(lo)) / inverse,
    max: Math.floor(hi + slack(hi)) / inverse,
  };
}

// What the drawn rectangle becomes once let go: on a spread axis it covers the whole width of
// every step it selects, so the points drawn inside are exactly the players selected.
export function shownSpan(span: Span, bounds: Bounds, measure: Measure): Span {
  if (!spreads(measure) || bounds.min > bounds.max) return span;
  return { lo: bounds.min - measure.step / 2, hi: bounds.max + measure.step / 2 };
}

export interface SelectionCount {
  // The players drawn inside the rectangle.
  inside: number;
  // The players the selection's filter ranges keep: an axis without a range keeps everyone, and
  // a player without a value passes a range, as every filter treats him.
  kept: number;
}

// The players of the plotted columns inside a selection, and those its filter ranges keep.
export function countSelection(
  columns: XY<Float64Array>,
  selection: XY<Bounds>,
  ranged: XY<boolean>,
): SelectionCount {
  const { x: xs, y: ys } = columns;
  const { x, y } = selection;
  let inside = 0;
  let kept = 0;
  for (let i = 0; i < xs.length; i++) {
    const a = xs[i]!;
    const b = ys[i]!;
    const inX = a >= x.min && a <= x.max;
    const inY = b >= y.min && b <= y.max;
    if (inX && inY) inside++;
    if ((inX || !ranged.x || a !== a) && (inY || !ranged.y || b !== b)) kept++;
  }
  return { inside, kept };
}

function narrowed(range: Range | undefined, bounds: Bounds): Range {
  const min = range?.min ?? null;
  const max = range?.max ?? null;
  return {
    min: min === null ? bounds.min : Math.max(min, bounds.min),
    max: max === null ? bounds.max : Math.min(max, bounds.max),
  };
}

// The filter state with the ranges of every measure the panel can bound narrowed to the
// selection. A range already set is kept where it is tighter: the players drawn have passed it.
export function filtersForSelection(
  filters: FilterState,
  picks: readonly { measure: Measure; bounds: Bounds }[],
): FilterState {
  let next = filters;
  for (const { measure, bounds } of picks) {
    const target = measure.target;
    if (target === null) continue;
    if (target.kind === "range") {
      next = { ...next, [target.key]: narrowed(next[target.key], bounds) };
    } else {
      const attributes = { ...next.attributes };
      attributes[target.name] = narrowed(attributes[target.name], bounds);
      next = { ...next, attributes };
    }
  }
  return next;
}

export interface Selection extends XY<Bounds> {
  // The rectangle as it stays drawn, in values.
  shown: XY<Span>;
}

// A rectangle let go on the plot as the players it selects.
export function selectRect(
  rect: PixelRect,
  size: PlotSize,
  scales: XY<Scale>,
  measures: XY<Measure>,
): Selection {
  const values = rectToValues(rect, size, scales.x, scales.y);
  const bounds = perAxis((axis) => spanBounds(values[axis], measures[axis]));
  return {
    ...bounds,
    shown: perAxis((axis) => shownSpan(values[axis], bounds[axis], measures[axis])),
  };
}
