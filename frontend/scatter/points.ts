// The points of the scatter, one set per position group: where each player is drawn, as
// fractions of the plot for drawing and pointing, and which row of the list he is. Built once per
// list and pair of axes; the selection and the legend only redraw them.
import type { Measure } from "./measures.ts";
import type { Scale } from "./scales.ts";
import { spreads } from "./selection.ts";

export interface GroupPoints {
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

// Each player's offsets across and up, worked out once for a list's uids (kept with the list).
const offsets = new WeakMap<ArrayLike<number>, { x: Float32Array; y: Float32Array }>();

export function offsetsOf(uids: ArrayLike<number>): { x: Float32Array; y: Float32Array } {
  let found = offsets.get(uids);
  if (!found) {
    found = { x: new Float32Array(uids.length), y: new Float32Array(uids.length) };
    for (let i = 0; i < uids.length; i++) {
      found.x[i] = offset(uids[i]!, 0x51ed27);
      found.y[i] = offset(uids[i]!, 0x2c1b3c6d);
    }
    offsets.set(uids, found);
  }
  return found;
}

// A scale's mapping to the plot as constants, for a loop that places a whole column inline:
// a value's place is (value, or its logarithm, − lo) × per.
function placing(scale: Scale): { log: boolean; lo: number; per: number } {
  if (!scale.log) return { log: false, lo: scale.min, per: 1 / (scale.max - scale.min) };
  const lo = Math.log10(scale.min);
  return { log: true, lo, per: 1 / (Math.log10(scale.max) - lo) };
}

export function groupPoints(
  x: AxisInput,
  y: AxisInput,
  groups: Uint8Array,
  uids: ArrayLike<number>,
  groupCount: number,
): GroupPoints[] {
  const xs = x.values;
  const ys = y.values;
  const count = groups.length;
  // Each player's set, or -1 for one left out (no group, or no value on an axis).
  const setOf = new Int8Array(count);
  const sizes = new Int32Array(groupCount);
  for (let i = 0; i < count; i++) {
    const g = groups[i]!;
    const placed = g < groupCount && xs[i]! - xs[i]! === 0 && ys[i]! - ys[i]! === 0;
    setOf[i] = placed ? g : -1;
    if (placed) sizes[g]!++;
  }
  const sets = Array.from(sizes, (size) => ({
    ux: new Float32Array(size),
    uy: new Float32Array(size),
    rows: new Int32Array(size),
  }));
  const filled = new Int32Array(groupCount);
  const spreadX = spreads(x.measure) ? x.measure.step : 0;
  const spreadY = spreads(y.measure) ? y.measure.step : 0;
  const jitter = offsetsOf(uids);
  const px = placing(x.scale);
  const py = placing(y.scale);
  // One pass without calls: 70,000 players are placed before the code has warmed up.
  for (let i = 0; i < count; i++) {
    const g = setOf[i]!;
    if (g < 0) continue;
    const set = sets[g]!;
    const k = filled[g]!++;
    const a = xs[i]! + spreadX * jitter.x[i]!;
    const b = ys[i]! + spreadY * jitter.y[i]!;
    set.ux[k] = ((px.log ? Math.log10(a) : a) - px.lo) * px.per;
    set.uy[k] = ((py.log ? Math.log10(b) : b) - py.lo) * py.per;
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

// The shown groups' points as pixels, group after group: a square of `side` pixels each in its
// group's colour, laid over what is there at the given opacity, so a crowd of points reads
// denser than a lone one. Only the pixels under a point are worked on; the rest is cleared.
export function paintPoints(
  image: { data: Uint8ClampedArray; width: number; height: number },
  sets: readonly GroupPoints[],
  shown: readonly boolean[],
  colours: readonly (readonly [number, number, number])[],
  side: number,
  alpha: number,
): void {
  const { data, width, height } = image;
  // One pixel a word, its bytes red, green, blue and opacity in memory order: on a little-endian
  // machine (all of them, in practice) opacity is the word's top byte.
  const words = new Uint32Array(data.buffer, data.byteOffset, width * height);
  const little = new Uint8Array(Uint16Array.of(1).buffer)[0] === 1;
  words.fill(0);
  // A point over a clear pixel or one of its own colour only makes it more opaque.
  const cover = new Uint32Array(256);
  for (let a = 0; a < 256; a++) cover[a] = Math.round(255 * alpha + a * (1 - alpha)) << 24;
  const half = side / 2;
  for (let g = 0; g < sets.length; g++) {
    if (!shown[g]) continue;
    const set = sets[g]!;
    const rgb = colours[g]!;
    const own = rgb[0] | (rgb[1] << 8) | (rgb[2] << 16);
    for (let k = 0; k < set.rows.length; k++) {
      const x0 = Math.max(0, Math.round(set.ux[k]! * width - half));
      const y0 = Math.max(0, Math.round((1 - set.uy[k]!) * height - half));
      const x1 = Math.min(width, x0 + side);
      const y1 = Math.min(height, y0 + side);
      for (let y = y0; y < y1; y++) {
        for (let i = y * width + x0, end = y * width + x1; i < end; i++) {
          const word = words[i]!;
          if (little && (word === 0 || (word & 0xffffff) === own)) {
            words[i] = own | cover[word >>> 24]!;
          } else {
            blend(data, i * 4, rgb, alpha);
          }
        }
      }
    }
  }
}

// Source over, in straight (not premultiplied) colour as an image holds it.
function blend(
  data: Uint8ClampedArray,
  p: number,
  rgb: readonly [number, number, number],
  alpha: number,
) {
  const under = (data[p + 3]! / 255) * (1 - alpha);
  const cover = alpha + under;
  const mine = alpha / cover;
  const theirs = under / cover;
  data[p] = rgb[0] * mine + data[p]! * theirs;
  data[p + 1] = rgb[1] * mine + data[p + 1]! * theirs;
  data[p + 2] = rgb[2] * mine + data[p + 2]! * theirs;
  data[p + 3] = cover * 255;
}
