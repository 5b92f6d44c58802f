import { describe, expect, it } from "vitest";
import { paintPoints, type GroupPoints } from "./points.ts";

function pointsAt(...places: [number, number][]): GroupPoints {
  return {
    ux: Float32Array.from(places, ([x]) => x),
    uy: Float32Array.from(places, ([, y]) => y),
    rows: Int32Array.from(places, (_, i) => i),
  };
}

describe("painted points", () => {
  // On a 10 × 4 image, y upwards, 2-pixel squares at half opacity.
  const paint = (sets: GroupPoints[], shown: boolean[]) => {
    const image = { data: new Uint8ClampedArray(10 * 4 * 4).fill(99), width: 10, height: 4 };
    paintPoints(
      image,
      sets,
      shown,
      [
        [10, 20, 30],
        [200, 100, 0],
      ],
      2,
      0.5,
    );
    return (x: number, y: number) => [...image.data.slice((y * 10 + x) * 4, (y * 10 + x) * 4 + 4)];
  };

  it("draws a denser place denser and clears the rest", () => {
    // Three points on one spot at the left, one at the right.
    const at = paint([pointsAt([0.2, 0.5], [0.2, 0.5], [0.2, 0.5], [0.8, 0.5])], [true]);
    // Three half-opaque squares cover 1 − 0.5³ of a pixel, one covers half of it.
    expect(at(2, 2).slice(0, 3)).toEqual([10, 20, 30]);
    expect(at(2, 2)[3]).toBeCloseTo(0.875 * 255, -0.5);
    expect(at(1, 1)).toEqual(at(2, 2));
    expect(at(7, 2)).toEqual([10, 20, 30, 128]);
    expect(at(4, 1)).toEqual([0, 0, 0, 0]);
    expect(at(0, 0)).toEqual([0, 0, 0, 0]);
  });

  it("lays a later group over an earlier one and leaves a hidden group out", () => {
    const sets = [pointsAt([0.2, 0.5]), pointsAt([0.2, 0.5], [0.8, 0.5])];
    // Half of the second colour over a pixel half covered by the first: 3/4 covered, two
    // thirds of it the second colour.
    const both = paint(sets, [true, true])(2, 2);
    expect(both.slice(0, 3)).toEqual([137, 73, 10]);
    expect(both[3]).toBeCloseTo(0.75 * 255, -0.5);
    expect(paint(sets, [false, true])(2, 2)).toEqual([200, 100, 0, 128]);
    expect(paint(sets, [true, false])(7, 2)).toEqual([0, 0, 0, 0]);
  });
});
