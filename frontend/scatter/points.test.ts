import { describe, expect, it } from "vitest";
import { rasterise, type GroupPoints } from "./points.ts";

function pointsAt(...places: [number, number][]): GroupPoints {
  return {
    xs: new Float64Array(places.length),
    ys: new Float64Array(places.length),
    ux: Float32Array.from(places, ([x]) => x),
    uy: Float32Array.from(places, ([, y]) => y),
    rows: Int32Array.from(places, (_, i) => i),
  };
}

describe("rasterised points", () => {
  it("draws a denser place darker and leaves the rest clear", () => {
    // Three points on one spot at the left, one at the right, on a 10 × 4 image, y upwards.
    const pixels = rasterise(
      pointsAt([0.2, 0.5], [0.2, 0.5], [0.2, 0.5], [0.8, 0.5]),
      10,
      4,
      2,
      [10, 20, 30],
      0.5,
    );
    const alphaAt = (x: number, y: number) => pixels[(y * 10 + x) * 4 + 3];
    expect([...pixels.slice((1 * 10 + 1) * 4, (1 * 10 + 1) * 4 + 4)]).toEqual([10, 20, 30, 223]);
    // Three half-opaque squares cover 1 − 0.5³ of a pixel, one covers half of it.
    expect(alphaAt(2, 2)).toBe(223);
    expect(alphaAt(7, 2)).toBe(128);
    expect(alphaAt(4, 1)).toBe(0);
    expect(alphaAt(0, 0)).toBe(0);
  });
});
