// The points of the scatter, one set per position group: where each player is drawn, in values
// for the chart and as fractions of the plot for drawing and pointing, and which row of the list
// he is. Built once per list and pair of axes; the selection and the legend only redraw them.
import type { Measure } from "./measures.ts";
import { toUnit, type Scale } from "./scales.ts";
import { spreads } from "./selection.ts";

export interface GroupPoints {
  xs: Float64Array;
  ys: Float64Array;
  // From 0 to 1 across the plot, y upwards.
  ux: Float32Array;
  uy: Float32Array;
  // The player's position in the list.
  rows: Int32Array;
}

export interface AxisInput {
  values: Float64Array;
  measure: Measure;
  scale: Scale;
}

// A fixed offset of up to a third of a step either way, the same for a player in every drawing.
function offset(uid: number, salt: number): number {
  let h = Math.imul(uid ^ salt, 0x9e3779b1);
  h ^= h >>> 15;
  h = Math.imul(h, 0x85ebca6b);
  h ^= h >>> 13;
  return ((h >>> 0) / 4_294_967_296 - 0.5) * 0.66;
}

export function groupPoints(
  x: AxisInput,
  y: AxisInput,
  groups: Uint8Array,
  uids: ArrayLike<number>,
  groupCount: number,
): GroupPoints[] {
  const sizes = new Int32Array(groupCount);
  const placed = (i: number) =>
    groups[i]! < groupCount && Number.isFinite(x.values[i]) && Number.isFinite(y.values[i]);
  for (let i = 0; i < groups.length; i++) if (placed(i)) sizes[groups[i]!]!++;
  const sets = Array.from(sizes, (size) => ({
    xs: new Float64Array(size),
    ys: new Float64Array(size),
    ux: new Float32Array(size),
    uy: new Float32Array(size),
    rows: new Int32Array(size),
  }));
  const filled = new Int32Array(groupCount);
  const spreadX = spreads(x.measure) ? x.measure.step : 0;
  const spreadY = spreads(y.measure) ? y.measure.step : 0;
  for (let i = 0; i < groups.length; i++) {
    if (!placed(i)) continue;
    const set = sets[groups[i]!]!;
    const k = filled[groups[i]!]!++;
    const uid = uids[i]!;
    const a = x.values[i]! + (spreadX && spreadX * offset(uid, 0x51ed27));
    const b = y.values[i]! + (spreadY && spreadY * offset(uid, 0x2c1b3c6d));
    set.xs[k] = a;
    set.ys[k] = b;
    set.ux[k] = toUnit(x.scale, a);
    set.uy[k] = toUnit(y.scale, b);
    set.rows[k] = i;
  }
  return sets;
}

// The point nearest to a place on the plot within `reach` pixels, among the shown groups.
export function nearestPoint(
  sets: readonly GroupPoints[],
  shown: readonly boolean[],
  at: { x: number; y: number },
  size: { width: number; height: number },
  reach: number,
): number | null {
  let best: number | null = null;
  let bestDistance = reach * reach;
  sets.forEach((set, g) => {
    if (!shown[g]) return;
    for (let k = 0; k < set.rows.length; k++) {
      const dx = set.ux[k]! * size.width - at.x;
      const dy = (1 - set.uy[k]!) * size.height - at.y;
      const distance = dx * dx + dy * dy;
      if (distance <= bestDistance) {
        bestDistance = distance;
        best = set.rows[k]!;
      }
    }
  });
  return best;
}

// One group's points as pixels: a square of `side` pixels each, in one colour, every square laid
// over those before it at the given opacity, so a crowd of points reads darker than a lone one.
// RGBA rows of width × height, ready for an ImageData; a whole save costs one image to draw.
export function rasterise(
  set: GroupPoints,
  width: number,
  height: number,
  side: number,
  rgb: readonly [number, number, number],
  alpha: number,
): Uint8ClampedArray<ArrayBuffer> {
  const cover = new Float32Array(width * height);
  const half = side / 2;
  for (let k = 0; k < set.rows.length; k++) {
    const x0 = Math.max(0, Math.round(set.ux[k]! * width - half));
    const y0 = Math.max(0, Math.round((1 - set.uy[k]!) * height - half));
    const x1 = Math.min(width, x0 + side);
    const y1 = Math.min(height, y0 + side);
    for (let y = y0; y < y1; y++) {
      for (let i = y * width + x0, end = y * width + x1; i < end; i++) {
        cover[i] = cover[i]! + alpha * (1 - cover[i]!);
      }
    }
  }
  const pixels = new Uint8ClampedArray(width * height * 4);
  for (let i = 0; i < cover.length; i++) {
    if (cover[i] === 0) continue;
    pixels[i * 4] = rgb[0];
    pixels[i * 4 + 1] = rgb[1];
    pixels[i * 4 + 2] = rgb[2];
    pixels[i * 4 + 3] = cover[i]! * 255;
  }
  return pixels;
}
