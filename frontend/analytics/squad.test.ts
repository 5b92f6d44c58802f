import { describe, expect, it } from "vitest";
import { listRoles } from "./catalog";
import { RoleFitProvider } from "./roleFit";
import {
  analyseGaps,
  bestFitAtSlot,
  buildBestXi,
  formation4231DmWide,
  formations,
  rankRoleCoverage,
  teamAggregates,
} from "./squad";
import { makePlayer, withAttributes } from "../data/testPlayers";

const FORMATION_SLOTS = [
  "STC",
  "AML",
  "AMC",
  "AMR",
  "DMCL",
  "DMCR",
  "DL",
  "DCL",
  "DCR",
  "DR",
  "GK",
];

const keeper = (uid: number, fill = 14) =>
  makePlayer(uid, fill, { type: "GK", positionFamiliarity: { GK: 20 } });

describe("rankRoleCoverage", () => {
  it("ranks every eligible player for every role, familiar or not, by pct then uid", () => {
    const players = [
      makePlayer(7, 12, { positionFamiliarity: {} }),
      makePlayer(3, 12, { positionFamiliarity: { GK: 5 } }),
      makePlayer(5, 15),
      keeper(9),
    ];
    const coverage = rankRoleCoverage(players);
    expect(coverage.IP.map((c) => c.roleId)).toEqual(listRoles("IP").map((r) => r.id));
    expect(coverage.OOP).toHaveLength(39);
    const poacher = coverage.IP.find((c) => c.roleId === "Poacher")!;
    expect(poacher).toMatchObject({ name: "Poacher", slot: "STC", phase: "IP" });
    expect(poacher.ranked.map((r) => [r.player.uid, r.pct, r.stars])).toEqual([
      [5, 75, 4],
      [3, 60, 3],
      [7, 60, 3],
    ]);
    const keeperRole = coverage.OOP.find((c) => c.roleId === "OPSweeperKeeper")!;
    expect(keeperRole.ranked.map((r) => r.player.uid)).toEqual([9]);
  });

  it("gives every role an empty ranking for an empty list", () => {
    const coverage = rankRoleCoverage([]);
    expect([...coverage.IP, ...coverage.OOP].every((c) => c.ranked.length === 0)).toBe(true);
    expect(coverage.IP.length + coverage.OOP.length).toBe(79);
  });
});

describe("best fit at a slot", () => {
  it("rates a right-back familiar only at DR by the roles legal at DR", () => {
    const rightBack = makePlayer(1, 10, {
      positionFamiliarity: { DR: 18 },
      attributes: withAttributes(["Crossing", "Passing", "Stamina", "Pace"], 18),
    });
    const provider = new RoleFitProvider();
    expect(bestFitAtSlot(rightBack, "DR", "IP", provider)).toMatchObject({
      roleId: "WingBack",
      slot: "WBL",
    });
    expect(bestFitAtSlot(rightBack, "DR", "OOP", provider)?.roleId).toMatch(/^OP.*FullBack$/);
    expect(bestFitAtSlot(rightBack, "STC", "IP", provider)).toBeUndefined();
    expect(bestFitAtSlot(rightBack, "WBR", "IP", provider)?.roleId).toBe("WingBack");
  });
});

describe("buildBestXi", () => {
  it("places the lower uid of two equal candidates", () => {
    const twins = [9, 3].map((uid) => makePlayer(uid, 12, { positionFamiliarity: { STC: 20 } }));
    const xi = buildBestXi(twins, formation4231DmWide, new RoleFitProvider());
    expect(xi.slots[0]).toMatchObject({ slot: "STC", player: { uid: 3 } });
  });

  it("gives a slot nobody plays to the lowest uid in his overall best roles", () => {
    const centreBacks = [22, 21, 23].map((uid) =>
      makePlayer(uid, 10, {
        positionFamiliarity: { DC: 18 },
        attributes: withAttributes(
          ["Marking", "Tackling", "Positioning", "Heading"],
          15 + uid - 20,
        ),
      }),
    );
    const provider = new RoleFitProvider();
    const xi = buildBestXi(centreBacks, formation4231DmWide, provider);
    expect(xi.slots.map((s) => [s.slot, s.player.uid, s.ipRole.roleId, s.oopRole.roleId])).toEqual([
      ["STC", 21, "CentralDefender", "OPCentreBack"],
      ["AML", 22, "CentralDefender", "OPCentreBack"],
      ["AMC", 23, "CentralDefender", "OPCentreBack"],
    ]);
    expect(xi.ipScore).toBe(59.6); // mean of 58.2, 59.6 and 61.0 (850, 870 and 890 of 1460)
  });

  it("prefers the IP fit at the slot, then the OOP fit, and fills in formation order", () => {
    const striker = makePlayer(30, 10, {
      positionFamiliarity: { STC: 20 },
      attributes: withAttributes(["Finishing", "OffTheBall", "Composure", "Anticipation"], 20),
    });
    const winger = makePlayer(31, 10, {
      positionFamiliarity: { AML: 20, AMR: 15 },
      attributes: withAttributes(["Dribbling", "Pace", "Crossing", "Positioning"], 18),
    });
    const both = makePlayer(1, 16, { type: "BOTH", positionFamiliarity: { GK: 20, DC: 20 } });
    const xi = buildBestXi([winger, both, striker, keeper(40, 10)]);
    expect(xi.slots.map((s) => [s.slot, s.player.uid])).toEqual([
      ["STC", 30],
      ["AML", 31],
      // Nobody left plays AMC: the lowest uid takes it, so the dual player is gone before GK.
      ["AMC", 1],
      ["GK", 40],
    ]);
    expect(xi.slots[1]).toMatchObject({ ipRole: { roleId: "Winger" }, oopRole: { slot: "AML" } });
  });

  it("leaves a slot empty when its first candidate has no role fit at all", () => {
    const drifter = makePlayer(1, 15, { positionFamiliarity: {} });
    const striker = makePlayer(2, 15, { positionFamiliarity: { STC: 20 } });
    const xi = buildBestXi([drifter, striker]);
    // At STC the striker has a fit and is placed; at AML nobody has one and the drifter, first
    // by uid, has no fits: the slot and every later one stay empty.
    expect(xi.slots.map((s) => [s.slot, s.player.uid])).toEqual([["STC", 2]]);
    expect(xi.ipScore).toBe(75);
  });

  it("leaves GK empty without goalkeepers and averages over filled slots; empty list scores 0", () => {
    const outfield = makePlayer(1, 10, { positionFamiliarity: { DC: 20 } });
    const xi = buildBestXi([outfield]);
    expect(xi.slots.map((s) => s.slot)).toEqual(["STC"]);
    expect([xi.ipScore, xi.oopScore]).toEqual([50, 50]);
    expect(buildBestXi([])).toEqual({ slots: [], ipScore: 0, oopScore: 0 });
  });
});

describe("analyseGaps", () => {
  it.each([
    // Handling is weight 1 in every outfield role: 13 × 73 − 2 = 947 of 1460.
    ["64.9", { Handling: 11 }, 64.9, ["weak-IP", "thin-IP", "weak-OOP", "thin-OOP"]],
    ["exactly 65", {}, 65, ["thin-IP", "thin-OOP"]],
  ])("flags a best fit of %s", (_label, attributes, best, flags) => {
    const player = makePlayer(1, 13, { positionFamiliarity: {}, attributes });
    const stc = analyseGaps([player]).perSlot[0];
    expect(stc).toEqual({
      slot: "STC",
      ipBestPct: best,
      oopBestPct: best,
      ipDepth: 1,
      oopDepth: 1,
      flags,
    });
  });

  it("counts depth at 55 or more and the same player at several slots", () => {
    const centreBack = (uid: number, fill: number) =>
      makePlayer(uid, fill, { positionFamiliarity: { DC: 20 } });
    const one = analyseGaps([centreBack(1, 11), centreBack(2, 10)], formation4231DmWide);
    expect(one.perSlot.find((g) => g.slot === "DCL")).toMatchObject({ ipDepth: 1, ipBestPct: 55 });
    const two = analyseGaps([centreBack(1, 11), centreBack(2, 16), keeper(3, 16)]);
    for (const slot of ["DCL", "DCR", "STC"]) {
      expect(two.perSlot.find((g) => g.slot === slot)).toMatchObject({
        ipDepth: 2,
        oopDepth: 2,
        flags: [],
      });
    }
    expect(two.perSlot.find((g) => g.slot === "GK")).toMatchObject({
      ipDepth: 1,
      ipBestPct: 80,
      flags: ["thin-IP", "thin-OOP"],
    });
    expect(two.summary).toEqual({ weakIp: ["GK"], weakOop: ["GK"] });
    expect(buildBestXi([centreBack(1, 11), centreBack(2, 16)]).slots).toHaveLength(2);
  });

  it("marks every slot weak and thin for an empty list", () => {
    expect(formations["4231-dm-wide"]).toBe(formation4231DmWide);
    const gaps = analyseGaps([]);
    expect(gaps.perSlot.map((g) => g.slot)).toEqual(FORMATION_SLOTS);
    for (const gap of gaps.perSlot) {
      expect(gap).toMatchObject({ ipBestPct: 0, oopBestPct: 0, ipDepth: 0, oopDepth: 0 });
      expect(gap.flags).toEqual(["weak-IP", "thin-IP", "weak-OOP", "thin-OOP"]);
    }
    expect(gaps.summary).toEqual({ weakIp: FORMATION_SLOTS, weakOop: FORMATION_SLOTS });
  });
});

describe("teamAggregates", () => {
  it("gathers coverage tops, the best XI and the gap lists", () => {
    const players = [
      makePlayer(1, 15, { name: "Ada Strike", positionFamiliarity: { STC: 20 } }),
      makePlayer(2, 12, { name: "Bo Wide", positionFamiliarity: { AML: 20 } }),
    ];
    const team = teamAggregates(players, "team", new RoleFitProvider());
    expect(team.scope).toBe("squad");
    expect(team.playerCount).toBe(2);
    // No goalkeeper in the list: no goalkeeping role has a top player.
    expect(team.coverageTopPerRole).toHaveLength(79 - 6);
    expect(team.coverageTopPerRole[0]).toEqual({
      phase: "IP",
      roleId: "CentralDefender",
      roleName: "Centre-Back",
      topPlayer: "Ada Strike",
      topPct: 75,
    });
    expect(team.coverageTopPerRole.at(-1)?.phase).toBe("OOP");
    // Every role of a uniform player ties: the lowest id of each phase comes first.
    expect(team.bestXi).toEqual({
      formation: "4-2-3-1 DM Wide",
      ipScore: 67.5,
      oopScore: 67.5,
      slots: [
        {
          slot: "STC",
          player: "Ada Strike",
          ipRole: "Centre Forward",
          oopRole: "OP Central Outlet Centre Forward",
        },
        {
          slot: "AML",
          player: "Bo Wide",
          ipRole: "Inside Forward",
          oopRole: "OP Inverting Outlet Winger",
        },
      ],
    });
    expect(team.gaps.weakIp).toContain("GK");
    expect(teamAggregates(players, "nation").scope).toBe("nation-squad");
  });

  it("names the head of every role's coverage ranking, ties broken by uid", () => {
    // Few distinct attribute levels, so many players tie for a role; uids in no particular order.
    const players = [17, 4, 12, 9, 30, 2, 25, 8, 21, 14, 5, 11].map((uid, i) =>
      makePlayer(uid, 10 + (i % 3), {
        name: `P${uid}`,
        type: i % 5 === 0 ? "GK" : i % 7 === 0 ? "BOTH" : "OUTFIELD",
        attributes: withAttributes(i % 2 ? ["Pace", "Handling"] : ["Passing", "Reflexes"], 14),
      }),
    );
    const provider = new RoleFitProvider();
    const coverage = rankRoleCoverage(players, provider);
    const heads = [...coverage.IP, ...coverage.OOP]
      .filter((c) => c.ranked.length > 0)
      .map((c) => [c.roleId, c.ranked[0]!.player.name, c.ranked[0]!.pct]);
    const tops = teamAggregates(players, "team", provider).coverageTopPerRole;
    expect(tops.map((t) => [t.roleId, t.topPlayer, t.topPct])).toEqual(heads);
    expect(tops).toHaveLength(79);
  });
});
