import { describe, expect, it } from "vitest";
import { listRoles, listStyles } from "./catalog";
import {
  RoleFitProvider,
  bestFitOfPhase,
  playerRoleFits,
  rankStyleFits,
  roleFitsByPhase,
  styleFit,
} from "./roleFit";
import { makePlayer, withAttributes } from "../data/testPlayers";

describe("roleFit", () => {
  it("rates key attributes at 20 and the rest at 10 as 63.7 % and 3.0 stars", () => {
    // 4 × 20 × 5 + 5 × 10 × 3 + 38 × 10 × 1 = 930 of 1460.
    const player = makePlayer(1, 10, {
      attributes: withAttributes(["Marking", "Tackling", "Positioning", "Heading"], 20),
    });
    const fit = new RoleFitProvider().roleFit(player, "CentralDefender");
    expect(fit).toMatchObject({
      roleId: "CentralDefender",
      name: "Centre-Back",
      slot: "DC",
      pct: 63.7,
      stars: 3,
      source: "approx",
      phase: "IP",
    });
    expect(fit.contributions.reduce((sum, c) => sum + c.points, 0)).toBe(930);
  });

  it.each([
    ["every attribute 10", 10, 50, 2.5],
    ["every attribute 20", 20, 100, 5],
    ["every attribute 0", 0, 0, 0],
    ["attributes above the scale", 25, 100, 5],
  ])("rates %s the same for every role", (_label, fill, pct, stars) => {
    const provider = new RoleFitProvider();
    const player = makePlayer(2, fill);
    for (const role of listRoles()) {
      expect(provider.roleFit(player, role.id)).toMatchObject({ pct, stars });
    }
  });

  it("scores missing attributes as 0 while they still count in the maximum", () => {
    const player = { ...makePlayer(3, 20), attributes: { Marking: 20 } } as never;
    const fit = new RoleFitProvider().roleFit(player, "CentralDefender");
    expect(fit.pct).toBe(6.8); // 100 / 1460
    expect(fit.contributions).toHaveLength(47);
    expect(fit.contributions.filter((c) => c.value === 0)).toHaveLength(46);
  });

  it("lists all 47 contributions, highest points first, ties in attribute order", () => {
    const player = makePlayer(4, 10, { attributes: { Strength: 20, Corners: 30 } });
    const { contributions } = new RoleFitProvider().roleFit(player, "CentralDefender");
    expect(contributions).toHaveLength(47);
    expect(contributions.reduce((sum, c) => sum + c.weight, 0)).toBe(73);
    expect(contributions.slice(0, 6).map((c) => [c.attr, c.points])).toEqual([
      ["Strength", 60],
      ["Heading", 50],
      ["Marking", 50],
      ["Tackling", 50],
      ["Positioning", 50],
      ["Corners", 30],
    ]);
    expect(contributions[6]).toEqual({ attr: "Anticipation", value: 10, weight: 3, points: 30 });
    expect(contributions.slice(9, 12).map((c) => c.attr)).toEqual([
      "JumpingReach",
      "Crossing",
      "Dribbling",
    ]);
  });

  it("returns the cached object for the same uid and role, and a new one from a fresh provider", () => {
    const provider = new RoleFitProvider();
    const player = makePlayer(5, 12);
    const first = provider.roleFit(player, "Poacher");
    expect(provider.roleFit(player, "Poacher")).toBe(first);
    // The key is the uid: another object with the same uid gets the earlier fit.
    expect(provider.roleFit(makePlayer(5, 20), "Poacher")).toBe(first);
    expect(provider.cache.get("5:Poacher")).toBe(first);
    const other = provider.roleFit(makePlayer(7, 12), "Goalkeeper");
    // The cache reads like a map from "uid:roleId" to the fit.
    expect(new Map(provider.cache)).toEqual(
      new Map([
        ["5:Poacher", first],
        ["7:Goalkeeper", other],
      ]),
    );
    expect([...provider.cache.keys()]).toEqual(["5:Poacher", "7:Goalkeeper"]);
    expect([...provider.cache.values()]).toEqual([first, other]);
    const fresh = new RoleFitProvider().roleFit(player, "Poacher");
    expect(fresh).not.toBe(first);
    expect(fresh.pct).toBe(first.pct);
  });

  it("fails on an unknown role and caches nothing", () => {
    const provider = new RoleFitProvider();
    expect(() => provider.roleFit(makePlayer(6, 10), "Sweeper")).toThrow("Unknown roleId: Sweeper");
    expect(provider.cache.size).toBe(0);
  });
});

describe("playerRoleFits", () => {
  const ids = (fits: { roleId: string }[]) => fits.map((f) => f.roleId);

  it("rates a goalkeeper familiar at GK only for the six goalkeeper roles", () => {
    const keeper = makePlayer(10, 10, { type: "GK", positionFamiliarity: { GK: 20 } });
    expect(ids(playerRoleFits(keeper)).sort()).toEqual(
      ["Goalkeeper", "BallPlayingGoalkeeper", "NoNonsenseGoalkeeper"]
        .concat(["OPGoalkeeper", "OPSweeperKeeper", "OPLineKeeper"])
        .sort(),
    );
  });

  it("rates a player of both types at GK and DC for the goalkeeper and the DC roles", () => {
    const both = makePlayer(11, 10, { type: "BOTH", positionFamiliarity: { GK: 15, DC: 1 } });
    expect(playerRoleFits(both)).toHaveLength(6 + 7);
  });

  it("rates each role once when several familiar positions list it", () => {
    const fits = playerRoleFits(makePlayer(12, 10, { positionFamiliarity: { DCL: 14, DC: 18 } }));
    expect(fits).toHaveLength(12);
    expect(new Set(ids(fits)).size).toBe(12);
  });

  it.each([
    ["an outfield player whose only position is GK", "OUTFIELD", { GK: 20 }],
    ["a goalkeeper whose only position is outfield", "GK", { DC: 20 }],
    ["a player with familiarity 0 only", "OUTFIELD", { DC: 0, MC: 0 }],
    ["a player with no positions", "OUTFIELD", {}],
  ] as const)("gives no fits to %s", (_label, type, positionFamiliarity) => {
    const player = makePlayer(13, 10, { type, positionFamiliarity });
    expect(playerRoleFits(player)).toEqual([]);
    expect(roleFitsByPhase(player)).toEqual({ IP: [], OOP: [] });
  });

  it("sorts by pct, then IP before OOP, then by role id in character order", () => {
    const even = makePlayer(14, 10, { positionFamiliarity: { DMCL: 12 } });
    expect(ids(playerRoleFits(even))).toEqual([
      "BoxToBoxMidfielder",
      "BoxToBoxPlaymaker",
      "DeepLyingPlaymaker",
      "DefensiveMidfielder",
      "HalfBack",
      "OPDefensiveMidfielder",
      "OPDroppingDefensiveMidfielder",
      "OPPressingDefensiveMidfielder",
      "OPScreeningDefensiveMidfielder",
      "OPWideCoverDefensiveMidfielder",
    ]);
    // A strong passer: the playmaking roles rise above the rest, an OOP role never above an IP
    // role of the same pct.
    const passer = makePlayer(15, 10, {
      positionFamiliarity: { DMC: 12 },
      attributes: withAttributes(["Passing", "Vision", "Technique", "Composure"], 20),
    });
    const byPhase = roleFitsByPhase(passer);
    expect(byPhase.IP[0]!.roleId).toBe("DeepLyingPlaymaker");
    expect(byPhase.IP.map((f) => f.phase)).toEqual(["IP", "IP", "IP"]);
    expect(byPhase.OOP).toHaveLength(4);
    expect(ids(playerRoleFits(passer))).toEqual(ids([...byPhase.IP, ...byPhase.OOP]));
  });

  it("finds the head of each phase without rating the other phase", () => {
    const players = [
      makePlayer(17, 10, { positionFamiliarity: { DMCL: 12, AMC: 3 } }),
      makePlayer(18, 10, {
        type: "BOTH",
        positionFamiliarity: { GK: 9, DC: 14 },
        attributes: withAttributes(["Handling", "Marking", "Pace"], 17),
      }),
      makePlayer(19, 10, { positionFamiliarity: {} }),
    ];
    for (const player of players) {
      const provider = new RoleFitProvider();
      const ipHead = bestFitOfPhase(player, "IP", provider);
      expect(provider.cache.size).toBe(roleFitsByPhase(player).IP.length);
      const byPhase = roleFitsByPhase(player, provider);
      expect(ipHead).toBe(byPhase.IP[0]);
      expect(bestFitOfPhase(player, "OOP", provider)).toBe(byPhase.OOP[0]);
    }
  });

  it("shares the provider's cached fits", () => {
    const provider = new RoleFitProvider();
    const player = makePlayer(16, 11, { positionFamiliarity: { STC: 20 } });
    const first = playerRoleFits(player, provider);
    const again = playerRoleFits(player, provider);
    expect(again).not.toBe(first);
    again.forEach((fit, i) => expect(fit).toBe(first[i]));
  });
});

describe("style fits", () => {
  it("weights the three favoured attributes 5 and the others 1", () => {
    const style = listStyles()[0]!;
    const fit = styleFit(makePlayer(20, 10), style);
    expect(fit).toMatchObject({
      styleId: "ControlPossession",
      name: "Control Possession",
      pct: 50,
      stars: 2.5,
    });
    expect(fit.contributions).toHaveLength(47);
    expect(fit.contributions.reduce((sum, c) => sum + c.weight, 0)).toBe(59);
  });

  it("ranks all ten styles by pct, keeping catalog order at equal pct", () => {
    const player = makePlayer(21, 10, {
      attributes: withAttributes(["Passing", "Composure", "Vision"], 20),
    });
    const ranked = rankStyleFits(player);
    expect(ranked.map((f) => [f.styleId, f.pct])).toEqual([
      ["ControlPossession", 62.7], // 740 / 1180
      ["TikiTaka", 59.3], // 700 / 1180
      ["VerticalTikiTaka", 55.9], // 660 / 1180
      ["Gegenpress", 52.5], // 620 / 1180
      ["WingPlay", 52.5],
      ["RouteOne", 52.5],
      ["FluidCounterAttack", 52.5],
      ["DirectCounterAttack", 52.5],
      ["Catenaccio", 52.5],
      ["LowBlock", 52.5],
    ]);
    expect(ranked[0]!.stars).toBe(3);
  });
});
