import { describe, expect, it } from "vitest";
import { makePlayer } from "./testPlayers.ts";
import {
  availableExtraColumns,
  columnsStorageKey,
  extraColumn,
  loadColumnChoice,
  saveColumnChoice,
  shownExtraColumns,
  type ColumnContext,
} from "./columns.ts";
import { exactKnowledge, type KnowledgeMap } from "./player.ts";
import { MemoryStorage } from "./test-support.ts";

const scouted: KnowledgeMap = { ...exactKnowledge, Pace: { lo: 12, hi: 16 }, Vision: "unknown" };
const context = (mode: ColumnContext["mode"]): ColumnContext => ({
  mode,
  knowledge: (uid) => (uid === 1 ? scouted : null),
});
const star = makePlayer(1, 14, {
  attributes: { Pace: 15, Vision: 17 },
  ca: 161,
  pa: 182,
  height: 191,
  reputation: { world: 8000, home: 9500, current: 4000 },
});
const stranger = makePlayer(2, 9, { height: null });

describe("columns a mode can add", () => {
  it("offers abilities and hidden attributes only where they are shown", () => {
    const scout = availableExtraColumns("scout");
    const full = availableExtraColumns("full");
    expect(full.slice(0, 6)).toEqual(["ca", "pa", "height", "repWorld", "repHome", "repCurrent"]);
    expect(full).toHaveLength(6 + 47 + 13);
    expect(scout).toHaveLength(4 + 47);
    expect(scout).not.toContain("pa");
    expect(scout).not.toContain("Professionalism");
    expect(shownExtraColumns(["Pace", "pa", "Ambition", "height"], "scout")).toEqual([
      "Pace",
      "height",
    ]);
    expect(shownExtraColumns(["Pace", "pa", "Ambition"], "full")).toEqual([
      "Pace",
      "pa",
      "Ambition",
    ]);
  });

  it.each<[string, ColumnContext["mode"], number, string, number | string, string | null]>([
    ["Pace as a scouted range", "scout", 1, "12–16", 14, null],
    ["Vision unscouted", "scout", 1, "-", -1, null],
    ["Pace of a player without knowledge", "scout", 2, "-", -1, null],
    ["Pace in Full mode", "full", 1, "15", 15, "good"],
    ["Vision in Full mode", "full", 1, "17", 17, "excellent"],
  ])("shows %s", (_label, mode, uid, cell, sortVal, band) => {
    const key = _label.startsWith("Vision") ? "Vision" : "Pace";
    const column = extraColumn(key, context(mode));
    const player = uid === 1 ? star : stranger;
    expect(column).toMatchObject({ numeric: true, sortable: true });
    expect(column.cell(player)).toBe(cell);
    expect(column.sortVal(player)).toBe(sortVal);
    expect(column.band!(player)).toBe(band);
  });

  it("draws abilities, heights and reputations as numbers with their bands", () => {
    const full = context("full");
    expect(extraColumn("ca", full).band!(star)).toBe("excellent");
    expect(extraColumn("pa", full).label).toBe("PA");
    expect(extraColumn("height", full).cell(star)).toBe("191");
    expect(extraColumn("height", full).cell(stranger)).toBe("—");
    expect(extraColumn("height", full).sortVal(stranger)).toBe(-1);
    expect(extraColumn("repHome", full).cell(star)).toBe("9500");
    expect(extraColumn("repHome", full).band!(star)).toBe("excellent");
    expect(extraColumn("repCurrent", full).csv!(stranger)).toBeNull();
    expect(extraColumn("Professionalism", full).cell(star)).toBe("10");
  });
});

describe("the persisted column choice", () => {
  it("round-trips under a versioned key", () => {
    const storage = new MemoryStorage();
    saveColumnChoice(["pa", "Pace"], () => storage);
    expect(JSON.parse(storage.items.get(columnsStorageKey)!)).toEqual({
      version: 1,
      data: ["pa", "Pace"],
    });
    expect(loadColumnChoice(() => storage)).toEqual(["pa", "Pace"]);
  });

  it.each([
    ["not JSON", "{{", []],
    ["JSON null", "null", []],
    ["a plain list", '["pa"]', []],
    ["a later version", '{"version":9,"data":["pa"]}', []],
    [
      "unknown keys, repeats and odd values",
      '{"version":1,"data":["pa","name","Sprint",7,"pa","Pace"]}',
      ["pa", "Pace"],
    ],
  ])("reads %s as far as it makes sense", (_label, text, keys) => {
    const storage = new MemoryStorage();
    storage.setItem(columnsStorageKey, text);
    expect(loadColumnChoice(() => storage)).toEqual(keys);
  });

  it("reads and writes nothing when storage refuses", () => {
    const refusing = {
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {
        throw new Error("denied");
      },
    };
    expect(loadColumnChoice(() => refusing)).toEqual([]);
    expect(() => saveColumnChoice(["ca"], () => refusing)).not.toThrow();
  });
});
