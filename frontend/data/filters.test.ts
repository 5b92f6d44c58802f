import { describe, expect, it } from "vitest";
import { activeFilterCount, applyFilters, defaultFilters, type FilterState } from "./filters.ts";
import { visibleAttributeNames, type Player } from "./player.ts";
import { makePlayer } from "./testPlayers.ts";

const attributes = Object.fromEntries(
  visibleAttributeNames.map((name) => [name, 10]),
) as Player["attributes"];

// A live-like player: nothing about wage, contract, club or league tier is known.
function player(uid: number, fields: Partial<Player> = {}): Player {
  return makePlayer(uid, 10, {
    name: `P${uid}`,
    age: 24,
    nationality: "Unknown",
    positionFamiliarity: {},
    value: 1_000_000,
    height: 180,
    ...fields,
  });
}

const filters = (fields: Partial<FilterState>): FilterState => ({ ...defaultFilters(), ...fields });
const withAttr = (name: string, value: number) =>
  ({ ...attributes, [name]: value }) as Player["attributes"];

describe("activeFilterCount", () => {
  it.each<[string, Partial<FilterState>, number]>([
    ["defaults", {}, 0],
    ["positions not off", { positions: { DC: "include", STC: "exclude", GK: "off" } }, 2],
    ["both feet", { strongLeft: "include", strongRight: "exclude" }, 2],
    ["a bound of 0", { value: { min: 0 } }, 1],
    ["age, height and wage", { age: { max: 30 }, height: { min: 170 }, wage: { max: 1 } }, 3],
    ["attribute entries with a bound", { attributes: { Pace: { min: 15 }, Vision: {} } }, 1],
    ["lists", { nationality: ["ENG"], club: [], leagueTier: [1] }, 2],
    ["contract all", { contractStatus: "all" }, 0],
    ["contract expiring", { contractStatus: "expiring" }, 1],
  ])("%s → %i", (_label, fields, count) => {
    expect(activeFilterCount(filters(fields))).toBe(count);
  });

  it("hands out fresh defaults each time", () => {
    const a = defaultFilters();
    expect(defaultFilters()).toEqual(a);
    expect(defaultFilters().positions).not.toBe(a.positions);
    expect(defaultFilters().nationality).not.toBe(a.nationality);
  });
});

describe("applyFilters", () => {
  it("returns the very same list when nothing is active", () => {
    const list = [player(1), player(2)];
    expect(applyFilters(list, defaultFilters())).toBe(list);
    expect(applyFilters(list, filters({ attributes: {} }))).toBe(list);
  });

  const cases: [string, Partial<FilterState>, Partial<Player>[], boolean[]][] = [
    [
      "includes are alternatives at 10 or more",
      { positions: { DC: "include", STC: "include" } },
      [{ positionFamiliarity: { DC: 12 } }, { positionFamiliarity: { DC: 9, STCL: 19 } }],
      [true, false],
    ],
    [
      "an excluded code drops from 10",
      { positions: { DC: "exclude" } },
      [{ positionFamiliarity: { DC: 10 } }, { positionFamiliarity: { DC: 9 } }, {}],
      [false, true, true],
    ],
    [
      "an exclusion wins over an inclusion",
      { positions: { DC: "include", DMC: "exclude" } },
      [{ positionFamiliarity: { DC: 15, DMC: 11 } }, { positionFamiliarity: { DC: 15 } }],
      [false, true],
    ],
    [
      "strong left included",
      { strongLeft: "include" },
      [{ foot: { left: 14, right: 5 } }, { foot: { left: 13, right: 20 } }],
      [true, false],
    ],
    [
      "strong left excluded",
      { strongLeft: "exclude" },
      [{ foot: { left: 14, right: 5 } }, { foot: { left: 13, right: 20 } }],
      [false, true],
    ],
    [
      "strong right included",
      { strongRight: "include" },
      [{ foot: { left: 5, right: 14 } }, { foot: { left: 20, right: 13 } }],
      [true, false],
    ],
    [
      "age 20 to 20",
      { age: { min: 20, max: 20 } },
      [{ age: 19 }, { age: 20 }, { age: 21 }],
      [false, true, false],
    ],
    [
      "value with only a max keeps players without a value",
      { value: { max: 5_000_000 } },
      [{ value: null }, { value: 5_000_000 }, { value: 5_000_001 }],
      [true, true, false],
    ],
    [
      "a value minimum of 0 is still a bound",
      { value: { min: 0 } },
      [{ value: 0 }, { value: null }],
      [true, true],
    ],
    [
      "height keeps players without a height",
      { height: { min: 185 } },
      [{ height: null }, { height: undefined }, { height: 184 }, { height: 185 }],
      [true, true, false, true],
    ],
    [
      "attribute minimum alone",
      { attributes: { Pace: { min: 15 } } },
      [
        { attributes: withAttr("Pace", 14) },
        { attributes: withAttr("Pace", 15) },
        { attributes: withAttr("Pace", 20) },
      ],
      [false, true, true],
    ],
    [
      "an attribute entry without bounds asks for 1 to 20 while another filter is active",
      { attributes: { Pace: {} }, age: { min: 18 } },
      [{ attributes: withAttr("Pace", 0) }, { attributes: withAttr("Pace", 1) }],
      [false, true],
    ],
    [
      "wage keeps players without a wage",
      { wage: { max: 10_000 } },
      [{ wage: null }, { wage: 10_000 }, { wage: 10_001 }],
      [true, true, false],
    ],
    [
      "nationality, club and league tier pass players without them",
      { nationality: ["ENG"], club: ["Northmere Rovers"], leagueTier: [1] },
      [
        { nationality: "ENG", club: null },
        { nationality: "ENG", club: "Northmere Rovers", leagueTier: 1 },
        { nationality: "FRA" },
        { nationality: "ENG", club: "Saltmarsh Albion" },
        { nationality: "ENG", leagueTier: 2 },
      ],
      [true, true, false, false, false],
    ],
    [
      "expiring means ending by next year",
      { contractStatus: "expiring" },
      [
        { contractExpiry: "2026-06-30" },
        { contractExpiry: "2027-06-30" },
        { contractExpiry: "2028-06-30" },
        { contractExpiry: null },
        { contractExpiry: "June" },
        { contractExpiry: "30/06/2028" },
      ],
      [true, true, false, true, true, false],
    ],
    [
      "free means an empty contract text",
      { contractStatus: "free" },
      [{ contractExpiry: "" }, { contractExpiry: "2026-06-30" }, { contractExpiry: null }],
      [true, false, true],
    ],
  ];

  it.each(cases)("%s", (_label, fields, players, kept) => {
    const list = players.map((fields, i) => player(i, fields));
    const result = applyFilters(list, filters(fields), { now: new Date(2026, 2, 1) });
    expect(result.map((p) => p.uid)).toEqual(list.filter((_, i) => kept[i]).map((p) => p.uid));
  });

  it("keeps the input order", () => {
    const list = [30, 20, 25, 40].map((age, i) => player(i, { age }));
    const result = applyFilters(list, filters({ age: { max: 30 } }));
    expect(result.map((p) => p.age)).toEqual([30, 20, 25]);
  });

  it("passes players on a bound for an attribute they do not have", () => {
    const list = [player(1), player(2)];
    const stored = filters({ attributes: { Sprinting: { min: 15 } } as FilterState["attributes"] });
    expect(applyFilters(list, stored)).toEqual(list);
  });

  it("tolerates a stored filter state with parts missing", () => {
    const partial = { strongLeft: "include" } as unknown as FilterState;
    const list = [player(1, { foot: { left: 16, right: 9 } }), player(2)];
    expect(applyFilters(list, partial).map((p) => p.uid)).toEqual([1]);
  });
});

describe("at least K of N attribute bounds", () => {
  // Pace, Passing and Finishing bounded at 15 or more; each player meets the marked ones.
  const bounds = { Pace: { min: 15 }, Passing: { min: 15 }, Finishing: { min: 15 } };
  const meets = (pace: boolean, passing: boolean, finishing: boolean) =>
    ({
      ...attributes,
      Pace: pace ? 16 : 9,
      Passing: passing ? 15 : 14,
      Finishing: finishing ? 20 : 1,
    }) as Player["attributes"];
  const squad = [
    player(1, { attributes: meets(true, true, true) }),
    player(2, { attributes: meets(true, true, false) }),
    player(3, { attributes: meets(true, false, false) }),
    player(4, { attributes: meets(false, false, false) }),
    // Passing unknown (not a number) and Pace met.
    player(5, { attributes: { ...meets(true, false, true), Passing: undefined } as never }),
  ];
  const kept = (fields: Partial<FilterState>) =>
    applyFilters(squad, filters({ attributes: bounds, ...fields })).map((p) => p.uid);

  it.each<[string, number | undefined, number[]]>([
    // Today's rule: a value the player does not have passes its bound.
    ["absent K means all", undefined, [1, 5]],
    ["K = N is all", 3, [1, 5]],
    ["K above N is all", 7, [1, 5]],
    ["K = 2", 2, [1, 2, 5]],
    ["K = 1 is any", 1, [1, 2, 3, 5]],
    ["K below 1 is 1", 0, [1, 2, 3, 5]],
    ["a K that is not a whole number is all", 1.5, [1, 5]],
  ])("%s", (_label, attributeMatch, uids) => {
    expect(kept({ attributeMatch })).toEqual(uids);
  });

  it("counts an unknown value as not met once K is below N", () => {
    const two = applyFilters([squad[4]!], filters({ attributes: bounds, attributeMatch: 2 }));
    expect(two.map((p) => p.uid)).toEqual([5]);
    const unknownOnly = filters({
      attributes: { Passing: { min: 1 }, Pace: { max: 5 } },
      attributeMatch: 1,
    });
    expect(applyFilters([squad[4]!], unknownOnly)).toEqual([]);
  });

  it("still asks an entry without bounds for a value from 1 to 20", () => {
    const zeroVision = player(6, { attributes: { ...meets(true, true, true), Vision: 0 } });
    const state = filters({ attributes: { ...bounds, Vision: {} }, attributeMatch: 1 });
    expect(applyFilters([squad[0]!, zeroVision], state).map((p) => p.uid)).toEqual([1]);
  });

  it("is part of the attribute filter, not a filter of its own", () => {
    expect(activeFilterCount(filters({ attributeMatch: 2 }))).toBe(0);
    expect(activeFilterCount(filters({ attributes: bounds, attributeMatch: 2 }))).toBe(3);
    const list = [player(1)];
    expect(applyFilters(list, filters({ attributeMatch: 1 }))).toBe(list);
  });

  it("reads a preset saved before K existed as all", () => {
    const stored = JSON.parse(
      JSON.stringify({ ...defaultFilters(), attributes: bounds }),
    ) as FilterState;
    expect("attributeMatch" in stored).toBe(false);
    expect(applyFilters(squad, stored).map((p) => p.uid)).toEqual([1, 5]);
  });
});

describe("ability and shortlist filters", () => {
  const squad = [
    player(1, { age: 19, ca: 110, pa: 160 }),
    player(2, { age: 20, ca: 125, pa: 140 }),
    player(3, { age: 27, ca: 150, pa: 155 }),
  ];

  it.each<
    [string, Partial<FilterState>, "scout" | "full" | "moneyball" | undefined, number[], number]
  >([
    ["wonderkids in Full mode", { age: { max: 21 }, pa: { min: 150 } }, "full", [1], 2],
    ["abilities ignored in Scout mode", { age: { max: 21 }, pa: { min: 150 } }, "scout", [1, 2], 1],
    ["abilities only, Scout mode: nothing active", { ca: { min: 120 } }, "scout", [1, 2, 3], 0],
    ["CA range in Moneyball mode", { ca: { min: 120, max: 149 } }, "moneyball", [2], 1],
    ["no mode given: applied", { pa: { max: 150 } }, undefined, [2], 1],
  ])("%s", (_label, fields, mode, uids, count) => {
    expect(applyFilters(squad, filters(fields), { mode }).map((p) => p.uid)).toEqual(uids);
    expect(activeFilterCount(filters(fields), mode)).toBe(count);
  });

  it("keeps only shortlisted players when asked, in list order", () => {
    const state = filters({ shortlisted: true });
    expect(activeFilterCount(state)).toBe(1);
    expect(applyFilters(squad, state, { shortlist: [3, 1, 99] }).map((p) => p.uid)).toEqual([1, 3]);
    expect(applyFilters(squad, state)).toEqual([]);
    expect(applyFilters(squad, filters({ shortlisted: false }), { shortlist: [] })).toBe(squad);
  });
});
