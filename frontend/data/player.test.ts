import { describe, expect, it } from "vitest";
import { hiddenAttributeNames, normalizePlayerRecord, visibleAttributeNames } from "./player.ts";
import { wireRecord } from "./test-support.ts";

describe("normalizePlayerRecord", () => {
  it("maps a full record field by field", () => {
    const player = normalizePlayerRecord(wireRecord());
    expect(player).toMatchObject({
      uid: 29179241,
      index: 12,
      name: "Rafe Dunmore",
      age: 25,
      squadNumber: null,
      club: null,
      nationality: "Unknown",
      secondNationalities: [],
      type: "OUTFIELD",
      foot: { left: 9, right: 18 },
      ca: 140,
      pa: 165,
      traits: [],
      positionFamiliarity: { DC: 18, DCR: 15 },
      value: 12500000,
      wage: null,
      contractExpiry: null,
      loanStatus: null,
      stats: null,
      height: 188,
      reputation: { world: 4200, home: 6100, current: 5000 },
    });
    expect(Object.keys(player.attributes)).toEqual([...visibleAttributeNames]);
    expect(player.attributes.Corners).toBe(1);
    expect(player.attributes.Strength).toBe(7);
    expect(Object.keys(player.hidden)).toEqual([...hiddenAttributeNames]);
    expect(player.hidden).toEqual({
      Professionalism: 17,
      Ambition: 14,
      Loyalty: 12,
      Pressure: 15,
      Temperament: 13,
      Sportsmanship: 10,
      Adaptability: 11,
      Controversy: 3,
      Consistency: 0,
      ImportantMatches: 0,
      Dirtiness: 0,
      InjuryProneness: 0,
      Versatility: 0,
    });
    for (const absent of ["declaredNation", "caps", "parentClub", "leagueTier"]) {
      expect(player).not.toHaveProperty(absent);
    }
  });

  it("gives 0 to the names the game does not store and drops unknown names", () => {
    const record = wireRecord();
    const player = normalizePlayerRecord({ ...record, attrs: { ...record.attrs, Sprinting: 19 } });
    expect(player.attributes.Eccentricity).toBe(0);
    expect(player.attributes.OffTheBall).toBe(0);
    expect(player.attributes).not.toHaveProperty("Sprinting");
  });

  it("names a nameless record after its uid", () => {
    expect(normalizePlayerRecord(wireRecord({ name: null, uid: 77 })).name).toBe("#77");
    const withoutName = wireRecord({ uid: 78 });
    delete withoutName.name;
    expect(normalizePlayerRecord(withoutName).name).toBe("#78");
  });

  it.each([
    [0, 140],
    [-1, 140],
    [201, 140],
    [undefined, 140],
    [null, 140],
    [1, 1],
    [200, 200],
  ])("takes potential %s as %s", (pa, expected) => {
    expect(normalizePlayerRecord(wireRecord({ pa })).pa).toBe(expected);
  });

  it.each([
    [
      { value: 0, height: 0 },
      { value: null, height: null },
    ],
    [
      { value: 1, height: 1 },
      { value: 1, height: 1 },
    ],
  ])("keeps only positive money and height: %o", (fields, expected) => {
    expect(normalizePlayerRecord(wireRecord(fields))).toMatchObject(expected);
  });

  const sixteen = [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20];
  // prettier-ignore
  it.each([
    ["all zero", [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0], "GK", {}],
    ["empty", [], "GK", {}],
    ["a tie goes to the earliest", [15, 15], "GK", { GK: 15, DCL: 15 }],
    ["strictly larger later", [14, 18], "OUTFIELD", { GK: 14, DCL: 18 }],
    ["the game's own order", [0, 0, 0, 0, 11, 0, 0, 0, 0, 0, 0, 12, 13, 14, 15], "OUTFIELD",
      { DL: 11, MCL: 12, STC: 13, STCL: 14, STCR: 15 }],
    ["a 16th element types but is not stored", sixteen, "OUTFIELD", {}],
  ] as const)("positions: %s", (_label, positions, type, familiarity) => {
    const player = normalizePlayerRecord(wireRecord({ positions }));
    expect(player.type).toBe(type);
    expect(player.positionFamiliarity).toEqual(familiarity);
  });

  it("reads a hidden map with only one key as zeros elsewhere", () => {
    const player = normalizePlayerRecord(wireRecord({ hidden: { ambition: 16 } }));
    const nonZero = Object.entries(player.hidden).filter(([, value]) => value !== 0);
    expect(nonZero).toEqual([["Ambition", 16]]);
  });

  it("lists the maps' keys in the attribute lists' own order", () => {
    const record = wireRecord();
    // The wire lists its keys in byte order; the player's maps follow the lists.
    const sorted = Object.fromEntries(Object.entries(record.attrs!).sort());
    const player = normalizePlayerRecord({ ...record, attrs: sorted });
    expect(Object.keys(player.attributes)).toEqual(visibleAttributeNames);
    expect(Object.keys(player.hidden)).toEqual(hiddenAttributeNames);
  });

  it("survives a record without attribute, hidden or position maps", () => {
    const player = normalizePlayerRecord(
      wireRecord({ attrs: undefined, hidden: null, positions: undefined }),
    );
    expect(Object.values(player.attributes).every((v) => v === 0)).toBe(true);
    expect(Object.values(player.hidden).every((v) => v === 0)).toBe(true);
    expect(player.type).toBe("GK");
  });
});
