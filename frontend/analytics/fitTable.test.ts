import { describe, expect, it } from "vitest";
import { positionCodes, visibleAttributeNames, type Player } from "../data/player.ts";
import { makePlayer } from "../data/testPlayers.ts";
import { boardRows } from "./board.ts";
import { FitTable, attachFitTable } from "./fitTable.ts";
import { listRoles } from "./catalog.ts";
import { RoleFitProvider } from "./roleFit.ts";
import { analyseGaps, buildBestXi, teamAggregates } from "./squad.ts";
import { drain } from "../data/steps.ts";

// A varied squad from a fixed sequence: keepers and outfielders, one to three positions each,
// attributes across the scale, ties in uid order, some without money data.
function squad(count: number): Player[] {
  let seed = 2026;
  const next = (n: number) => {
    seed = (seed * 1_103_515_245 + 12_345) % 2_147_483_648;
    return seed % n;
  };
  const outfield = positionCodes.filter((code) => code !== "GK");
  return Array.from({ length: count }, (_, i) => {
    const keeper = i % 9 === 0;
    const positionFamiliarity: Record<string, number> = keeper ? { GK: 18 } : {};
    if (!keeper)
      for (let k = 1 + next(3); k > 0; k--) positionFamiliarity[outfield[next(23)]!] = 15;
    const attributes = Object.fromEntries(visibleAttributeNames.map((n) => [n, 1 + next(20)]));
    return makePlayer(500 + i, 10, {
      type: keeper ? "GK" : "OUTFIELD",
      positionFamiliarity,
      attributes,
      age: 16 + next(20),
      ca: 60 + next(120),
      value: i % 7 === 0 ? null : 100_000 * (1 + next(300)),
      wage: i % 7 === 0 ? null : 500 * (1 + next(100)),
      contractExpiry: `${2027 + next(4)}-06-30`,
    });
  });
}

// Two equal strikers, the higher uid first in the list: the lower uid takes the slot.
const twins = [101, 100].map((uid) =>
  makePlayer(uid, 20, { positionFamiliarity: { STC: 20 }, value: 1_000_000, wage: 5_000 }),
);
const players = [...squad(240), ...twins];
const now = Date.UTC(2026, 6, 1);

function analyses(list: readonly Player[], provider: RoleFitProvider) {
  const xi = buildBestXi(list, undefined, provider);
  return {
    xi: xi.slots.map((s) => [s.slot, s.player.uid, s.ipRole.roleId, s.oopRole.roleId]),
    scores: [xi.ipScore, xi.oopScore],
    gaps: analyseGaps(list, undefined, provider),
    board: boardRows(list, "", provider, now).map((row) => row.result),
    team: teamAggregates(list, "team", provider),
  };
}

describe("fit table", () => {
  const expected = {
    all: analyses(players, new RoleFitProvider()),
    young: analyses(
      players.filter((p) => p.age <= 21),
      new RoleFitProvider(),
    ),
  };

  it.each([
    ["filled", (table: FitTable) => drain(table.fill())],
    ["half filled", (table: FitTable) => void table.fill().next()],
    ["not filled", () => {}],
  ])("gives the Best XI, gaps and value scores of the fits themselves, %s", (_, prepare) => {
    const table = new FitTable(players);
    prepare(table);
    const provider = new RoleFitProvider();
    attachFitTable(provider, table);
    expect(analyses(players, provider)).toEqual(expected.all);
    expect(
      analyses(
        players.filter((p) => p.age <= 21),
        provider,
      ),
    ).toEqual(expected.young);
  });

  it("answers for players of another list too", () => {
    const table = new FitTable(players.slice(0, 10));
    drain(table.fill());
    const provider = new RoleFitProvider();
    attachFitTable(provider, table);
    expect(analyses(players, provider)).toEqual(expected.all);
  });
});

describe("fit table pcts", () => {
  // Whole values add up in any order; the others are rated attribute by attribute.
  const rated = (attributes: (name: string, i: number) => number | undefined) =>
    makePlayer(900, 10, {
      attributes: Object.fromEntries(
        visibleAttributeNames.flatMap((name, i) => {
          const value = attributes(name, i);
          return value === undefined ? [] : [[name, value]];
        }),
      ),
    });
  it.each([
    ["whole values", (_: string, i: number) => 1 + ((i * 7) % 20)],
    ["all at 20", () => 20],
    ["fractions", (_: string, i: number) => 1 + ((i * 7) % 20) / 3],
    ["one fraction last", (_: string, i: number) => (i === 46 ? 12.1 : 1 + (i % 20))],
    ["values missing", (_: string, i: number) => (i % 3 === 0 ? undefined : 1 + (i % 20))],
    ["above the scale", (_: string, i: number) => 2 ** 41 + i],
  ])("are the role fits' own, %s", (_, attributes) => {
    const player = rated(attributes);
    const table = new FitTable([player]);
    const provider = new RoleFitProvider();
    listRoles().forEach((role, r) =>
      expect(table.pct(player, r)).toBe(provider.roleFit(player, role.id).pct),
    );
  });
});
