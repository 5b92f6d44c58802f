import { describe, expect, it } from "vitest";
import {
  hiddenAttributeNames,
  isAttributeRange,
  visibleAttributeNames,
  type AttributeKnowledge,
} from "./player.ts";
import { SampleReader, sampleRows } from "./sample.ts";

describe("the sample squad", () => {
  const players = sampleRows.map((row) => row.player);
  const knowledge = sampleRows.flatMap((row) =>
    visibleAttributeNames.map(
      (name) => [row.player.attributes[name], row.knowledge[name]] as const,
    ),
  );
  const count = (test: (k: AttributeKnowledge) => boolean) =>
    knowledge.filter(([, k]) => test(k)).length;

  it("is 18 players with uids and indexes in row order", () => {
    expect(players.map((p) => p.uid)).toEqual(players.map((_, i) => 100000 + i));
    expect(players.map((p) => p.index)).toEqual(players.map((_, i) => i));
    expect(new Set(players.map((p) => p.squadNumber)).size).toBe(18);
  });

  it("holds 259 unknown, 217 exact and 370 ranged attributes that contain the true value", () => {
    expect(count((k) => k === "unknown")).toBe(259);
    expect(count((k) => k === "exact")).toBe(217);
    expect(count(isAttributeRange)).toBe(370);
    const widths = new Map<number, number>();
    for (const [value, k] of knowledge) {
      if (!isAttributeRange(k)) continue;
      expect(1 <= k.lo && k.lo <= value && value <= k.hi && k.hi <= 20).toBe(true);
      widths.set(k.hi - k.lo, (widths.get(k.hi - k.lo) ?? 0) + 1);
    }
    expect([...widths.keys()].sort()).toEqual([1, 2, 3, 4, 5, 6]);
    const common = (widths.get(2) ?? 0) + (widths.get(4) ?? 0) + (widths.get(6) ?? 0);
    expect(common).toBeGreaterThan(370 / 2);
    for (const row of sampleRows) {
      expect(Object.keys(row.knowledge)).toEqual([...visibleAttributeNames]);
      const exact = Object.values(row.knowledge).filter((k) => k === "exact").length;
      expect(exact).toBeGreaterThanOrEqual(0);
      expect(exact).toBeLessThanOrEqual(22);
    }
  });

  it("is one squad with one loan in and one loan out", () => {
    const club = players[0]!.club;
    expect(players.filter((p) => p.club === club)).toHaveLength(16);
    const loanedIn = players.filter((p) => p.loanStatus === "in");
    const loanedOut = players.filter((p) => p.loanStatus === "out");
    expect(loanedIn).toHaveLength(1);
    expect(loanedOut).toHaveLength(1);
    expect(loanedIn[0]!.club).not.toBe(club);
    expect(loanedOut[0]!.club).not.toBe(club);
    expect(loanedOut[0]!.parentClub).toBe(club);
    expect(players.filter((p) => p.parentClub !== null)).toEqual(loanedOut);
  });

  it("fills every field within the squad's ranges", () => {
    const types = players.map((p) => p.type);
    expect(types.filter((t) => t === "GK")).toHaveLength(2);
    expect(types.filter((t) => t === "BOTH")).toHaveLength(1);
    expect(types.filter((t) => t === "OUTFIELD")).toHaveLength(15);
    expect(players.filter((p) => p.secondNationalities.length > 0)).toHaveLength(4);
    expect(players.filter((p) => p.traits.length === 1)).toHaveLength(6);
    expect(players.every((p) => p.traits.length <= 1)).toBe(true);
    for (const p of players) {
      expect(p).toMatchObject({ declaredNation: null, caps: null, stats: null });
      for (const absent of ["height", "reputation", "leagueTier"])
        expect(p).not.toHaveProperty(absent);
      expect(p.age).toBeGreaterThanOrEqual(18);
      expect(p.age).toBeLessThanOrEqual(33);
      expect(p.ca).toBeGreaterThanOrEqual(84);
      expect(p.ca).toBeLessThanOrEqual(152);
      expect(p.pa).toBeGreaterThanOrEqual(122);
      expect(p.pa).toBeLessThanOrEqual(172);
      expect(p.value).toBeGreaterThanOrEqual(3_200_000);
      expect(p.value).toBeLessThanOrEqual(21_000_000);
      expect(p.wage).toBeGreaterThanOrEqual(7_000);
      expect(p.wage).toBeLessThanOrEqual(68_000);
      expect(p.contractExpiry).toMatch(/^202[6-9]-06-30$/);
      expect(p.nationality).toMatch(/^[A-Z]{3}$/);
      expect(Object.keys(p.attributes)).toEqual([...visibleAttributeNames]);
      expect(Object.values(p.attributes).every((v) => v >= 1 && v <= 18)).toBe(true);
      expect(Object.keys(p.hidden)).toEqual([...hiddenAttributeNames]);
      expect(Object.values(p.hidden).every((v) => v >= 5 && v <= 18)).toBe(true);
      const familiarity = Object.values(p.positionFamiliarity);
      expect(familiarity.length).toBeGreaterThanOrEqual(1);
      expect(familiarity.length).toBeLessThanOrEqual(3);
      expect(familiarity.every((v) => v >= 14 && v <= 20)).toBe(true);
    }
  });
});

describe("SampleReader", () => {
  it("serves the rows, a fresh list each time, with faithful ranges", () => {
    const reader = new SampleReader();
    const first = reader.getPlayers();
    expect(first).toEqual(sampleRows.map((row) => row.player));
    expect(reader.getPlayers()).not.toBe(first);
    expect(reader.rangeProvenance()).toBe("faithful");
    expect(reader.getKnowledge(100000)).toBe(sampleRows[0]!.knowledge);
    expect(reader.getKnowledge(100017)).toBe(sampleRows[17]!.knowledge);
  });

  it("refuses a uid it does not hold", () => {
    expect(() => new SampleReader().getKnowledge(5)).toThrow(/^unknown uid 5$/);
  });
});
