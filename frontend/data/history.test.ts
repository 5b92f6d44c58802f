import { describe, expect, it } from "vitest";

import {
  defaultPair,
  type ChangedPlayer,
  type HistoryRead,
  progressRows,
  sortProgress,
} from "./history.ts";

const read = (id: number, saveKey: number): HistoryRead => ({
  id,
  takenAt: id * 1000,
  saveKey,
  year: 2026,
  count: 10,
});

const changed = (
  uid: number,
  ca: [number, number],
  attributes: Record<string, [number, number]> = {},
): ChangedPlayer => ({
  uid,
  name: `P${uid}`,
  ca: { before: ca[0], after: ca[1] },
  pa: { before: 150, after: 150 },
  value: { before: 1000, after: 1000 + (ca[1] - ca[0]) * 100 },
  attributes: Object.fromEntries(
    Object.entries(attributes).map(([k, [before, after]]) => [k, { before, after }]),
  ),
});

describe("defaultPair", () => {
  it.each([
    ["no reads", [], null],
    ["one read", [read(1, 1)], null],
    [
      "the latest two of the newest read's save",
      [read(1, 1), read(2, 1), read(3, 1)],
      { from: 2, to: 3 },
    ],
    [
      "another save in between is skipped",
      [read(1, 1), read(2, 2), read(3, 1)],
      { from: 1, to: 3 },
    ],
    ["a newest save with one read has no pair", [read(1, 1), read(2, 1), read(3, 3)], null],
  ])("%s", (_what, reads, expected) => {
    expect(defaultPair(reads)).toEqual(expected);
  });
});

describe("progress rows", () => {
  const rows = progressRows([
    changed(5, [100, 110], { Pace: [10, 12], Finishing: [9, 8] }),
    changed(3, [120, 115], { Acceleration: [14, 11] }),
    changed(9, [80, 90]),
  ]);

  it("takes the changes and the attribute that moved most", () => {
    expect(rows[0]).toEqual({
      uid: 5,
      name: "P5",
      caChange: 10,
      paChange: 0,
      valueChange: 1000,
      biggestAttribute: { name: "Pace", change: 2 },
    });
    expect(rows[1]?.biggestAttribute).toEqual({ name: "Acceleration", change: -3 });
    expect(rows[2]?.biggestAttribute).toBeNull();
  });

  it.each([
    ["ca", true, [5, 9, 3]],
    ["ca", false, [3, 5, 9]],
    ["attribute", true, [5, 9, 3]],
    ["value", false, [3, 5, 9]],
  ] as const)("sorts by %s (descending: %s) with ties by uid", (by, descending, uids) => {
    expect(sortProgress(rows, by, descending).map((r) => r.uid)).toEqual(uids);
  });
});
