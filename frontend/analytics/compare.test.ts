import { describe, expect, it } from "vitest";
import { goalkeepingAttributes } from "../data/display.ts";
import { exactKnowledge, type KnowledgeMap, type Player } from "../data/player.ts";
import {
  bestMarks,
  comparisonSections,
  radarAxes,
  radarAxesSets,
  radarValues,
  type RadarAxes,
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

  it("shows an attribute the game's record lacks as not read, never as a value to beat", () => {
    const fromGame = { ...striker, attributes: { ...striker.attributes, OffTheBall: 0 } };
    for (const mode of ["full", "scout"] as const) {
      const rows = rowsByKey(comparisonSections([fromGame, back], context(mode)));
      expect(rows("OffTheBall").cells.map((c) => [c.display, c.value, c.best, c.note])).toEqual([
        ["—", null, false, "Not read from the game"],
        ["12", 12, false, undefined],
      ]);
    }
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

describe("radarAxes", () => {
  const at = (
    uid: number,
    positionFamiliarity: Player["positionFamiliarity"],
    type: Player["type"] = "OUTFIELD",
  ) => makePlayer(uid, 10, { positionFamiliarity, type });
  const centreBack = at(1, { DC: 20 });
  const leftBack = at(2, { DL: 19 });
  const keeper = at(3, { GK: 20 }, "GK");
  const striker = at(4, { STC: 18 });
  const winger = at(5, { AMR: 18 });
  it.each<[string, Player[], string]>([
    ["two centre-backs", [centreBack, at(6, { DCR: 16 })], "centreBack"],
    ["two goalkeepers", [keeper, at(7, { GK: 15 }, "GK")], "goalkeeper"],
    ["a full-back and a wing-back", [leftBack, at(8, { WBR: 17 })], "fullBack"],
    ["two strikers", [striker, at(9, { STCL: 15 })], "striker"],
    ["a winger and a wide midfielder", [winger, at(10, { ML: 15 })], "wide"],
    ["a centre-back and a striker", [centreBack, striker], "allRound"],
    ["a goalkeeper and a centre-back", [keeper, centreBack], "allRound"],
  ])("%s: the %s axes", (_label, players, key) => {
    expect(radarAxes(players).key).toBe(key);
  });

  it("gives centre-backs their eight defending axes and nobody but goalkeepers goalkeeping", () => {
    expect(radarAxes([centreBack]).attributes).toEqual([
      "Heading",
      "JumpingReach",
      "Marking",
      "Tackling",
      "Positioning",
      "Pace",
      "Strength",
      "Passing",
    ]);
    for (const set of Object.values(radarAxesSets)) {
      expect(set.attributes).toHaveLength(8);
      if (set.key === "goalkeeper") continue;
      for (const name of set.attributes) expect(goalkeepingAttributes).not.toContain(name);
    }
  });
});

describe("radarValues", () => {
  const axes: RadarAxes = {
    key: "test",
    label: "test",
    attributes: ["Pace", "Acceleration", "Finishing", "OffTheBall", "Strength"],
  };
  it("takes each attribute on the 1 to 20 scale, nothing for what was not read", () => {
    const player = makePlayer(3, 10, { attributes: { Pace: 20, Acceleration: 15, OffTheBall: 0 } });
    expect(radarValues(player, axes, context("full"))).toEqual([20, 15, 10, null, 10]);
  });

  it("puts a scouted range at its middle and leaves the unknown out", () => {
    const player = makePlayer(1, 10, { attributes: { Pace: 20, Acceleration: 3 } });
    expect(radarValues(player, axes, context("scout"))).toEqual([12, null, null, 10, 10]);
    const blind = { mode: "scout" as const, knowledge: () => null };
    expect(radarValues(player, axes, blind)).toEqual([null, null, null, null, null]);
  });
});
