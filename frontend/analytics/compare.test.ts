import { describe, expect, it } from "vitest";
import { exactKnowledge, type KnowledgeMap } from "../data/player.ts";
import {
  bestMarks,
  comparisonSections,
  radarGroups,
  radarValues,
  type CompareContext,
  type CompareRow,
  type CompareSection,
} from "./compare.ts";
import { makePlayer } from "../data/testPlayers.ts";

describe("bestMarks", () => {
  it.each<[string, (number | null)[], boolean, boolean[]]>([
    ["one highest", [12, 17, 9], false, [false, true, false]],
    ["a shared highest", [17, 12, 17], false, [true, false, true]],
    ["all equal: nothing stands out", [14, 14, 14], false, [false, false, false]],
    ["equal but one unknown", [14, null, 14], false, [true, false, true]],
    ["only one known", [null, 11, null], false, [false, false, false]],
    ["lower is better", [3, 9, 3, 15], true, [true, false, true, false]],
  ])("%s", (_label, values, lower, marks) => {
    expect(bestMarks(values, lower)).toEqual(marks);
  });
});

const scoutMap: KnowledgeMap = {
  ...exactKnowledge,
  Pace: { lo: 10, hi: 14 },
  Acceleration: "unknown",
  Finishing: "unknown",
};
const context = (mode: CompareContext["mode"]): CompareContext => ({
  mode,
  currency: "GBP",
  knowledge: (uid) => (uid === 1 ? scoutMap : exactKnowledge),
});

// The rows of all sections by key; asking for a row that is not there fails the test.
function rowsByKey(sections: CompareSection[]): (key: string) => CompareRow {
  const rows = new Map(sections.flatMap((s) => s.rows).map((r) => [r.key, r]));
  return (key) => {
    const row = rows.get(key);
    if (!row) throw new Error(`no row ${key}`);
    return row;
  };
}

describe("comparisonSections", () => {
  const striker = makePlayer(1, 12, {
    attributes: { Finishing: 18, Pace: 16, Acceleration: 15 },
    positionFamiliarity: { STC: 19 },
    ca: 150,
    pa: 170,
    value: 12_000_000,
  });
  const back = makePlayer(2, 12, {
    attributes: { Finishing: 7, Pace: 13 },
    positionFamiliarity: { DC: 18 },
    ca: 150,
    pa: 160,
  });

  it("marks the best of each row in Full mode and shows abilities and hidden attributes", () => {
    const sections = comparisonSections([striker, back], context("full"));
    expect(sections.map((s) => s.title)).toEqual([
      "Profile",
      "Technical",
      "Mental",
      "Physical",
      "Goalkeeping",
      "Hidden",
    ]);
    const rows = rowsByKey(sections);
    expect(rows("ca").cells.map((c) => c.best)).toEqual([false, false]);
    expect(rows("pa").cells.map((c) => [c.display, c.best])).toEqual([
      ["170", true],
      ["160", false],
    ]);
    expect(rows("Finishing").cells.map((c) => [c.display, c.best, c.band])).toEqual([
      ["18", true, "excellent"],
      ["7", false, "average"],
    ]);
    expect(rows("value").cells.map((c) => c.display)).toEqual(["£12M", "—"]);
    expect(rows("position").cells.map((c) => c.display)).toEqual(["ST (C)", "D (C)"]);
    expect(rows("ip").cells[0]!.display).toMatch(/ \d+(\.\d)?%$/);
    expect(rows("ip").cells[0]!.value).toBeGreaterThan(0);
  });

  it("shows no more than the scouts know in Scout mode", () => {
    const sections = comparisonSections([striker, back], context("scout"));
    expect(sections.map((s) => s.title)).not.toContain("Hidden");
    const rows = rowsByKey(sections);
    expect(() => rows("ca")).toThrow();
    expect(rows("Finishing").cells.map((c) => [c.display, c.best])).toEqual([
      ["-", false],
      ["7", false],
    ]);
    expect(rows("Pace").cells.map((c) => [c.display, c.value])).toEqual([
      ["10–14", null],
      ["13", 13],
    ]);
  });
});

describe("radarValues", () => {
  it("averages each group on the 1 to 20 scale", () => {
    const player = makePlayer(3, 10, { attributes: { Pace: 20, Acceleration: 15 } });
    const values = radarValues(player, context("full"));
    expect(values).toHaveLength(radarGroups.length);
    expect(values[0]).toBe(17.5);
    expect(values.slice(1)).toEqual(radarGroups.slice(1).map(() => 10));
  });

  it("counts a scouted range by its middle and leaves the unknown out", () => {
    const player = makePlayer(1, 10, { attributes: { Pace: 20, Acceleration: 3 } });
    expect(radarValues(player, context("scout"))[0]).toBe(12);
    const blind = { mode: "scout" as const, knowledge: () => null };
    expect(radarValues(player, blind)).toEqual(radarGroups.map(() => null));
  });
});
