import { describe, expect, it } from "vitest";
import { axisTicks, type Scale } from "./scales.ts";

const linear = (min: number, max: number): Scale => ({ min, max, log: false });

describe("the marks along an axis", () => {
  it.each([
    [
      "years, a mark a year would crowd",
      linear(14.5, 34.5),
      1,
      800,
      50,
      [16, 18, 20, 22, 24, 26, 28, 30, 32, 34],
    ],
    ["years with room for every one", linear(17.5, 22.5), 1, 800, 50, [18, 19, 20, 21, 22]],
    ["abilities at 25s", linear(30, 205), 1, 500, 60, [50, 75, 100, 125, 150, 175, 200]],
    [
      "fits in tenths at round fives",
      linear(19.2, 72.4),
      0.1,
      500,
      30,
      [20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70],
    ],
    [
      "fits over a narrow span in tenths",
      linear(50.05, 50.45),
      0.1,
      500,
      30,
      [50.1, 50.2, 50.3, 50.4],
    ],
    [
      "money, a mark a decade",
      { min: 800, max: 250e6, log: true },
      1,
      770,
      50,
      [1e3, 1e4, 1e5, 1e6, 1e7, 1e8],
    ],
    [
      "money with room in each decade",
      { min: 800_000, max: 25e6, log: true },
      1,
      770,
      50,
      [1e6, 2e6, 5e6, 1e7, 2e7],
    ],
  ] as const)("%s", (_name, scale, step, pixels, space, ticks) => {
    expect(axisTicks(scale, step, pixels, space)).toEqual(ticks);
  });
});
