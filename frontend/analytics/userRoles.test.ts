import { describe, expect, it } from "vitest";
import { visibleAttributeNames, type VisibleAttributeName } from "../data/player";
import { makePlayer, withAttributes } from "../data/testPlayers";
import { getRole } from "./catalog";
import { exportReport } from "./export";
import { RoleFitProvider, roleFitsByPhase } from "./roleFit";
import { buildBestXi, formation4231DmWide, teamAggregates } from "./squad";
import {
  blankWeights,
  importRoles,
  mirrorSlot,
  noWeightText,
  roleProblem,
  rolesFileText,
  userRoleDefinitions,
  weightsFrom,
  weightsOfBuiltIn,
  type UserRole,
} from "./userRoles";

// Weights written out in full, as a user would set them: `given` weighted, every other at `rest`.
function role(
  name: string,
  given: Partial<Record<VisibleAttributeName, number>>,
  fields: Partial<UserRole> = {},
  rest = 0,
): UserRole {
  return {
    name,
    phase: "IP",
    slot: "AML",
    weights: weightsFrom((attr) => given[attr] ?? rest),
    ...fields,
  };
}

const providerWith = (...roles: UserRole[]) => new RoleFitProvider(userRoleDefinitions(roles));

describe("user role scoring", () => {
  it.each([
    // 47 × 10 × 1 of 47 × 20 × 1.
    ["all weights 1 at value 10", role("Even", {}, {}, 1), {}, 50, 2.5],
    // (5 × 20 + 5 × 10) of (20 × 10): 150 of 200.
    [
      "Pace and Finishing at 5, the rest 0",
      role("Runner", { Pace: 5, Finishing: 5 }),
      { Pace: 20 },
      75,
      4,
    ],
    // (5 × 13 + 3 × 12) of (20 × 8): 101 of 160 = 63.125 %; stars from 6.3125 → 3.0.
    [
      "Pace 5, Finishing 3",
      role("Mixed", { Pace: 5, Finishing: 3 }),
      { Pace: 13, Finishing: 12 },
      63.1,
      3,
    ],
    // (5 × 17 + 5 × 12) of 200 = 72.5 %: the stars come from 7.25, not from the rounded 72.5.
    [
      "a half-star boundary",
      role("Edge", { Pace: 5, Finishing: 5 }),
      { Pace: 17, Finishing: 12 },
      72.5,
      3.5,
    ],
  ])("rates %s", (_label, userRole, attributes, pct, stars) => {
    const player = makePlayer(1, 10, { attributes, positionFamiliarity: { AML: 20 } });
    const [definition] = userRoleDefinitions([userRole]);
    const fit = new RoleFitProvider([definition!]).roleFit(player, definition!.id);
    expect(fit).toMatchObject({ pct, stars, source: "approx", phase: "IP", slot: "AML" });
    expect(fit.contributions).toHaveLength(47);
    expect(fit.contributions.map((c) => c.weight).sort()).toEqual(
      visibleAttributeNames.map((n) => userRole.weights[n]).sort(),
    );
  });

  it("rates a copy of a built-in role as that role when the game gives every attribute", () => {
    const winger = getRole("Winger");
    const copy = role("Copy of Winger", {}, {});
    const weights = weightsFrom((attr) =>
      winger.key.includes(attr) ? 5 : winger.preferable.includes(attr) ? 3 : 1,
    );
    const provider = providerWith({ ...copy, weights });
    const player = makePlayer(3, 9, { attributes: withAttributes(winger.key, 18) });
    expect(provider.roleFit(player, "user:copy-of-winger").pct).toBe(
      provider.roleFit(player, "Winger").pct,
    );
    // The editor's copy leaves out the two attributes the game never gives.
    expect(weightsOfBuiltIn(winger)).toMatchObject({ Eccentricity: 0, OffTheBall: 0, Pace: 5 });
    expect(blankWeights()).toMatchObject({ Eccentricity: 0, OffTheBall: 0, Corners: 1 });
  });

  it("caches a user role's fit per provider and refuses an id it does not know", () => {
    const provider = providerWith(role("Runner", { Pace: 5 }));
    const player = makePlayer(4, 12);
    expect(provider.roleFit(player, "user:runner")).toBe(provider.roleFit(player, "user:runner"));
    expect([...provider.cache.keys()]).toEqual(["4:user:runner"]);
    expect(() => new RoleFitProvider().roleFit(player, "user:runner")).toThrow(
      "Unknown roleId: user:runner",
    );
  });

  it("gives ids from the names, unique among the roles", () => {
    const ids = userRoleDefinitions([
      role("Pressing Nine", { Pace: 1 }),
      role("Pressing  nine!", { Pace: 1 }),
      role("Ørjan’s Wing-Back", { Pace: 1 }),
      role("★★", { Pace: 1 }),
    ]).map((d) => d.id);
    expect(ids).toEqual([
      "user:pressing-nine",
      "user:pressing-nine-2",
      "user:rjan-s-wing-back",
      "user:role",
    ]);
  });
});

describe("where user roles are legal", () => {
  it.each([
    ["AML", "AMR"],
    ["DCR", "DCL"],
    ["STCL", "STCR"],
    ["WBR", "WBL"],
    ["DMC", "DMC"],
    ["GK", "GK"],
  ] as const)("mirrors %s to %s", (slot, mirror) => {
    expect(mirrorSlot(slot)).toBe(mirror);
  });

  it("lists a role among the player's fits at its home slot and its mirror only, by phase", () => {
    const provider = providerWith(
      role("Runner", { Pace: 5 }),
      role("Wide Press", { Pace: 5 }, { phase: "OOP" }),
      role("Sweeper", { Handling: 5 }, { slot: "GK" }),
    );
    const fitsAt = (positionFamiliarity: Record<string, number>) => {
      const fits = roleFitsByPhase(
        makePlayer(5, 10, { attributes: { Pace: 20 }, positionFamiliarity }),
        provider,
      );
      return { IP: fits.IP.map((f) => f.roleId), OOP: fits.OOP.map((f) => f.roleId) };
    };
    const right = fitsAt({ AMR: 15 });
    // Pace 20 at weight 5 and every other attribute at weight 0: 100 %, first of the list.
    expect(right.IP[0]).toBe("user:runner");
    expect(right.OOP[0]).toBe("user:wide-press");
    expect(right.IP).toHaveLength(6);
    expect(fitsAt({ AML: 15 }).IP).toContain("user:runner");
    expect(fitsAt({ ML: 15 }).IP).not.toContain("user:runner");
    // An outfield player is never rated for a goalkeeping role, his own or built in.
    expect(fitsAt({ GK: 15 }).IP).toEqual([]);
  });

  it("plays a user role in the Best XI at the mirror of its home slot and counts it in coverage", () => {
    // Home on the right; the formation fills AML before AMR.
    const provider = providerWith(role("Runner", { Pace: 5 }, { slot: "AMR" }));
    const quick = makePlayer(6, 12, { attributes: { Pace: 20 }, positionFamiliarity: { AMR: 18 } });
    const others = [7, 8, 9].map((uid) =>
      makePlayer(uid, 12, { positionFamiliarity: { STC: 18 } }),
    );
    const xi = buildBestXi([quick, ...others], formation4231DmWide, provider);
    const aml = xi.slots.find((s) => s.slot === "AML");
    expect(aml?.player).toBe(quick);
    expect(aml?.ipRole).toMatchObject({
      roleId: "user:runner",
      name: "Runner",
      slot: "AMR",
      pct: 100,
    });
    // Without the user role he is still the best there, in a built-in role.
    const builtIn = buildBestXi([quick, ...others], formation4231DmWide, new RoleFitProvider());
    expect(builtIn.slots.find((s) => s.slot === "AML")?.ipRole.roleId).not.toMatch(/^user:/);
    const team = teamAggregates([quick], "team", provider);
    expect(team.coverageTopPerRole.at(-1)).toMatchObject({ roleId: "user:runner", topPct: 100 });
  });

  it("exports a user role's fits under the id user:{slug} in JSON and markdown", () => {
    const player = makePlayer(10, 15, {
      name: "Ada Quick",
      attributes: { Pace: 20 },
      positionFamiliarity: { AML: 18 },
    });
    const reader = {
      getPlayers: () => [player],
      getKnowledge: () =>
        Object.fromEntries(visibleAttributeNames.map((n) => [n, "exact"])) as never,
      rangeProvenance: () => "approx" as const,
    };
    const options = {
      players: [player],
      reader,
      mode: "full" as const,
      view: "player" as const,
      currency: "GBP",
    };
    const json = JSON.parse(
      exportReport({
        ...options,
        format: "json",
        provider: providerWith(role("Runner", { Pace: 5 })),
      }),
    );
    expect(json.players[0].roleFits.ip[0]).toEqual({
      roleId: "user:runner",
      name: "Runner",
      slot: "AML",
      pct: 100,
      stars: 5,
    });
    const markdown = exportReport({
      ...options,
      format: "markdown",
      provider: providerWith(role("Runner", { Pace: 5 })),
    });
    expect(markdown).toContain("**Top IP Role Fits:**\nRunner (AML) 100% / 5★");
  });
});

describe("checking a role", () => {
  it.each([
    [role("", { Pace: 5 }), "Give the role a name"],
    [role("x".repeat(41), { Pace: 5 }), "A role’s name runs to at most 40 characters"],
    [role("runner", { Pace: 5 }), "You already have a role named “runner”"],
    [role("Zero", {}), noWeightText],
    [role("Seven", { Pace: 7 }), "The Pace weight is a whole number from 0 to 5"],
    [role("Half", { Pace: 2.5 }), "The Pace weight is a whole number from 0 to 5"],
  ])("refuses %#: %s", (candidate, problem) => {
    expect(roleProblem(candidate, [role("Runner", { Pace: 5 })])).toBe(problem);
  });

  it("takes a name of 40 characters", () => {
    expect(roleProblem(role("x".repeat(40), { Pace: 5 }), [])).toBeNull();
  });
});

describe("importing a roles file", () => {
  const mine = [role("Runner", { Pace: 5 })];
  const file = (data: unknown) => JSON.stringify({ version: 1, data });
  const good = { name: "Anchor", phase: "OOP", slot: "DMC", weights: { Tackling: 5, Marking: 3 } };

  it("adds the roles of a file after the user's own, missing weights at 0", () => {
    const result = importRoles(rolesFileText([role("Anchor", { Tackling: 5 })]), mine);
    expect(result).toEqual({ roles: [...mine, role("Anchor", { Tackling: 5 })] });
    const sparse = importRoles(file([good]), []);
    expect("roles" in sparse && sparse.roles[0]!.weights).toMatchObject({
      Tackling: 5,
      Marking: 3,
      Pace: 0,
    });
  });

  it.each([
    ["text that is not JSON", "{roles", "The file is not JSON"],
    ["a document of another kind", "[1, 2]", "The file is not a roles file of this version"],
    [
      "another version",
      JSON.stringify({ version: 2, data: [] }),
      "The file is not a roles file of this version",
    ],
    [
      "an unknown attribute",
      file([{ ...good, weights: { Speed: 5 } }]),
      "Role “Anchor”: “Speed” is not an attribute",
    ],
    [
      "a weight above 5",
      file([{ ...good, weights: { Pace: 6 } }]),
      "Role “Anchor”: the Pace weight is 6, not a whole number from 0 to 5",
    ],
    [
      "a negative weight",
      file([{ ...good, weights: { Pace: -1 } }]),
      "Role “Anchor”: the Pace weight is -1, not a whole number from 0 to 5",
    ],
    [
      "a weight as text",
      file([{ ...good, weights: { Pace: "5" } }]),
      'Role “Anchor”: the Pace weight is "5", not a whole number from 0 to 5',
    ],
    ["every weight 0", file([{ ...good, weights: {} }]), `Role “Anchor”: ${noWeightText}`],
    [
      "an unknown phase",
      file([{ ...good, phase: "Both" }]),
      "Role “Anchor”: the phase is IP or OOP",
    ],
    ["an unknown slot", file([{ ...good, slot: "LW" }]), "Role “Anchor”: “LW” is not a slot"],
    ["a role without a name", file([{ ...good, name: 7 }]), "Role number 1 has no name"],
    [
      "two roles of one name",
      file([good, { ...good, name: "anchor" }]),
      "Two roles in the file are named “anchor”",
    ],
    [
      "a name the user has",
      file([good, { ...good, name: "RUNNER" }]),
      "You already have a role named “RUNNER”",
    ],
  ])("refuses %s and imports nothing", (_label, text, problem) => {
    expect(importRoles(text, mine)).toEqual({ problem });
  });
});
