// The scatter's two scales: the extent of an axis over a column of values, and the mapping
// between values and positions across the plot, linear or logarithmic.
import type { Measure } from "./measures.ts";

export interface Scale {
  min: number;
  max: number;
  log: boolean;
}

// The extent that holds every finite value of the column with a margin; null when there is none.
// Stepped values get half a step on each side, so the outermost ones keep their spread of points.
export function axisScale(values: Float64Array, measure: Measure): Scale | null {
  let min = Infinity;
  let max = -Infinity;
  for (let i = 0; i < values.length; i++) {
    const value = values[i]!;
    if (value < min) min = value;
    if (value > max) max = value;
  }
  if (!(min <= max)) return null;
  if (measure.log) return { min: min / 1.25, max: max * 1.25, log: true };
  const lo = min - measure.step / 2;
  const hi = max + measure.step / 2;
  const margin = Math.max(hi - lo, measure.step * 4) * 0.02;
  return { min: lo - margin, max: hi + margin, log: false };
}

// Where a value stands along the scale, from 0 at its minimum to 1 at its maximum.
export function toUnit(scale: Scale, value: number): number {
  return unitOf(scale)(value);
}

// toUnit for one scale, its constants worked out once for a whole column.
export function unitOf(scale: Scale): (value: number) => number {
  if (scale.log) {
    const lo = Math.log10(scale.min);
    const across = 1 / (Math.log10(scale.max) - lo);
    return (value) => (Math.log10(value) - lo) * across;
  }
  const lo = scale.min;
  const across = 1 / (scale.max - scale.min);
  return (value) => (value - lo) * across;
}

export function fromUnit(scale: Scale, unit: number): number {
  if (scale.log) {
    const lo = Math.log10(scale.min);
    return 10 ** (lo + unit * (Math.log10(scale.max) - lo));
  }
  return scale.min + unit * (scale.max - scale.min);
}

export interface Span {
  lo: number;
  hi: number;
}

// A rectangle on the plot, in pixels from its top left corner.
export interface PixelRect {
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface PlotSize {
  width: number;
  height: number;
}

// The values a rectangle drawn on the plot covers along each axis; y grows upwards.
export function rectToValues(
  rect: PixelRect,
  size: PlotSize,
  x: Scale,
  y: Scale,
): { x: Span; y: Span } {
  return {
    x: {
      lo: fromUnit(x, rect.left / size.width),
      hi: fromUnit(x, (rect.left + rect.width) / size.width),
    },
    y: {
      lo: fromUnit(y, 1 - (rect.top + rect.height) / size.height),
      hi: fromUnit(y, 1 - rect.top / size.height),
    },
  };
}

// The rectangle that covers the given values, in pixels; the inverse of rectToValues.
export function valuesToRect(values: { x: Span; y: Span }, size: PlotSize, x: Scale, y: Scale) {
  const left = toUnit(x, values.x.lo) * size.width;
  const right = toUnit(x, values.x.hi) * size.width;
  const top = (1 - toUnit(y, values.y.hi)) * size.height;
  const bottom = (1 - toUnit(y, values.y.lo)) * size.height;
  return { left, top, width: right - left, height: bottom - top };
}

// Steps between ticks of a whole-step measure: round numbers of years, points and centimetres.
const wholeIncrements = [1, 2, 5, 10, 20, 25, 50, 100, 200, 250, 500, 1000];

// The values to mark along an axis `pixels` long, at least `space` pixels apart. Money on the
// log axis is marked at every power of ten, and at 2 and 5 times it where a decade has room for
// three marks; a linear axis at the smallest round step (never below the measure's own) that
// leaves the room.
export function axisTicks(scale: Scale, step: number, pixels: number, space: number): number[] {
  if (scale.log) {
    const ticks: number[] = [];
    const roomy = pixels / (Math.log10(scale.max) - Math.log10(scale.min)) >= 240;
    for (let power = Math.floor(Math.log10(scale.min)); 10 ** power <= scale.max; power++) {
      for (const factor of roomy ? [1, 2, 5] : [1]) {
        const tick = factor * 10 ** power;
        if (tick >= scale.min && tick <= scale.max) ticks.push(tick);
      }
    }
    return ticks;
  }
  const perValue = pixels / (scale.max - scale.min);
  const increments =
    step === 1
      ? wholeIncrements
      : [0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 25, 50].filter((increment) => increment >= step);
  const increment =
    increments.find((candidate) => candidate * perValue >= space) ?? increments.at(-1)!;
  const ticks: number[] = [];
  for (let k = Math.ceil(scale.min / increment); k * increment <= scale.max; k++) {
    // Tenths counted in whole numbers stay exact.
    ticks.push(Math.round(k * increment * 10) / 10);
  }
  return ticks;
}
