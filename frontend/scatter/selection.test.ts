import { describe, expect, it } from "vitest";
import { applyFilters, defaultFilters, type FilterState } from "../data/filters.ts";
import { makePlayer } from "../data/testPlayers.ts";
import { measureColumn, measureOf } from "./measures.ts";
import type { Scale } from "./scales.ts";
import { countSelection, filtersForSelection, selectRect } from "./selection.ts";

const size = { width: 400, height: 200 };
const linear = (min: number, max: number): Scale => ({ min, max, log: false });
const fullHeight = { top: 0, height: 200 };

describe("a rectangle drawn on the scatter", () => {
  // Each case draws across the x axis from `left` for `width` pixels over the whole height.
  it.each([
    ["age, whole years whose middle is inside", "age", linear(14.5, 34.5), 200, 110, 25, 30],
    [
      "value on the log axis, whole decades",
      "value",
      { min: 1e4, max: 1e8, log: true },
      100,
      200,
      100_000,
      10_000_000,
    ],
    [
      "value on the log axis, between decades",
      "value",
      { min: 1e4, max: 1e8, log: true },
      150,
      100,
      316_228,
      3_162_277,
    ],
    ["an attribute, rounded inwards to whole points", "Pace", linear(0, 20), 230, 68, 12, 14],
    ["an attribute, edge on a whole point", "Pace", linear(0, 20), 240, 60, 12, 15],
    ["best role fit, in tenths", "bestFit", linear(50, 100), 80, 41, 60, 65.1],
    ["within one year: nothing", "age", linear(14.5, 34.5), 202, 6, 25, 24],
  ] as const)("%s", (_name, key, scale, left, width, min, max) => {
    const measure = measureOf(key);
    const selection = selectRect(
      { left, width, ...fullHeight },
      size,
      { x: scale, y: linear(0, 200) },
      { x: measure, y: measureOf("ca") },
    );
    expect(selection.x).toEqual({ min, max });
  });

  it("reads the y axis upwards", () => {
    const selection = selectRect(
      { left: 0, width: 400, top: 50, height: 35 },
      size,
      { x: linear(14.5, 34.5), y: linear(0, 20) },
      { x: measureOf("age"), y: measureOf("Pace") },
    );
    expect(selection.y).toEqual({ min: 12, max: 15 });
    // Spread steps stay drawn over their whole width; the log and tenths axes as drawn.
    expect(selection.shown.y).toEqual({ lo: 11.5, hi: 15.5 });
  });

  it.each([
    [
      "sets the panel's ranges of both axes",
      "age",
      "ca",
      {},
      { age: { min: 25, max: 30 }, ca: { min: 100, max: 150 } },
    ],
    [
      "keeps a tighter range already set",
      "age",
      "pa",
      { age: { min: 27 }, pa: { max: 120 } },
      { age: { min: 27, max: 30 }, pa: { min: 100, max: 120 } },
    ],
    [
      "bounds an attribute",
      "value",
      "Pace",
      {},
      { value: { min: 25, max: 30 }, attributes: { Pace: { min: 100, max: 150 } } },
    ],
    [
      "leaves out a measure the panel has no range for",
      "bestFit",
      "height",
      {},
      { height: { min: 100, max: 150 } },
    ],
    ["sets nothing for two such measures", "paMinusCa", "bestFit", {}, {}],
  ] as const)("%s", (_name, x, y, before, changed) => {
    const filters = { ...defaultFilters(), ...before } as FilterState;
    const next = filtersForSelection(filters, [
      { measure: measureOf(x), bounds: { min: 25, max: 30 } },
      { measure: measureOf(y), bounds: { min: 100, max: 150 } },
    ]);
    expect(next).toEqual({ ...filters, ...changed });
  });

  // A player without a value is drawn nowhere yet passes a range, as every filter treats him.
  it.each([
    ["value and an attribute", "value", "Pace"],
    ["an attribute and best role fit, which has no range", "Pace", "bestFit"],
  ] as const)("keeps as many players as it counts: %s", (_name, x, y) => {
    const players = Array.from({ length: 400 }, (_, i) =>
      makePlayer(i + 1, 10, {
        age: 16 + (i % 23),
        value: i % 37 === 0 ? null : 50_000 * (1 + ((i * 7) % 300)),
        attributes: { Pace: 1 + ((i * 13) % 20) },
      }),
    );
    const bestFit = Float64Array.from(players, (_, i) => 40 + ((i * 29) % 500) / 10);
    const context = { mode: "full" as const, knowledge: () => null, bestFit };
    const measures = { x: measureOf(x), y: measureOf(y) };
    const scaleOf = (key: string) =>
      key === "value"
        ? { min: 20_000, max: 30_000_000, log: true }
        : key === "Pace"
          ? linear(0, 21)
          : linear(35, 95);
    const selection = selectRect(
      { left: 120, width: 170, top: 40, height: 90 },
      size,
      { x: scaleOf(x), y: scaleOf(y) },
      measures,
    );
    const xs = measureColumn(x, players, context);
    const ys = measureColumn(y, players, context);
    const count = countSelection({ x: xs, y: ys }, selection, {
      x: measures.x.target !== null,
      y: measures.y.target !== null,
    });
    expect(count.inside).toBeGreaterThan(10);
    expect(count.kept).toBeGreaterThan(count.inside);
    const filters = filtersForSelection(defaultFilters(), [
      { measure: measures.x, bounds: selection.x },
      { measure: measures.y, bounds: selection.y },
    ]);
    expect(applyFilters(players, filters)).toHaveLength(count.kept);
    const valued = players.filter((_, i) => Number.isFinite(xs[i]) && Number.isFinite(ys[i]));
    const drawnInside = valued.filter((p) => {
      const i = players.indexOf(p);
      return (
        xs[i]! >= selection.x.min &&
        xs[i]! <= selection.x.max &&
        ys[i]! >= selection.y.min &&
        ys[i]! <= selection.y.max
      );
    });
    expect(drawnInside).toHaveLength(count.inside);
  });
});
