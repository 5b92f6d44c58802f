import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  visibleAttributeNames,
  type AttributeKnowledge,
  type KnowledgeMap,
  type Player,
  type PlayerSource,
} from "../data/player";
import { exportReport, reportContentSteps, reportTextSteps, type ExportOptions } from "./export";
import { drain } from "../data/steps";
import { RoleFitProvider } from "./roleFit";
import { makePlayer } from "../data/testPlayers";

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(Date.UTC(2026, 0, 1));
});
afterEach(() => {
  vi.useRealTimers();
});

// A striker at 15 everywhere (75 % and 4 stars for every role and style) with a full contract,
// and a keeper at 10 everywhere (50 %, 2.5 stars) without money data.
const striker = makePlayer(100, 15, {
  name: "Zoë Ángel",
  age: 21,
  ca: 130,
  pa: 160,
  positionFamiliarity: { STC: 18 },
  value: 3_000_000,
  wage: 20_000,
  contractExpiry: "2027-06-30",
});
const keeper = makePlayer(101, 10, {
  name: "Bob Keeper",
  age: 30,
  type: "GK",
  ca: 110,
  pa: 120,
  positionFamiliarity: { GK: 20 },
});
const squad = [striker, keeper];

function knowledgeMap(special: Partial<Record<string, AttributeKnowledge>> = {}): KnowledgeMap {
  return Object.fromEntries(
    visibleAttributeNames.map((name) => [name, special[name] ?? "exact"]),
  ) as KnowledgeMap;
}

/** Knows the given players: the striker's Corners unscouted and Crossing as a range, the rest exact. */
function reader(known: readonly Player[]): PlayerSource {
  const maps = new Map<number, KnowledgeMap>(
    known.map((p) => [
      p.uid,
      p.uid === 100
        ? knowledgeMap({ Corners: "unknown", Crossing: { lo: 12, hi: 15 } })
        : knowledgeMap(),
    ]),
  );
  return {
    getPlayers: () => [...known],
    getKnowledge: (uid) => {
      const map = maps.get(uid);
      if (!map) throw new Error(`unknown uid ${uid}`);
      return map;
    },
    rangeProvenance: () => "faithful",
  };
}

function report(overrides: Partial<ExportOptions> = {}): string {
  const players = overrides.players ?? squad;
  return exportReport({
    players,
    reader: reader(players),
    mode: "scout",
    view: "player",
    currency: "GBP",
    format: "markdown",
    ...overrides,
  });
}

const PLAYER_VIEW_HEAD = [
  "<!-- promptPreamble: You are an FM26 recruitment analyst. Attributes 1-20; ca/pa 1-200; role_fit is a labelled approximation over 47 visible attributes, excludes hidden/traits/form. ip=in-possession; oop=out-of-possession. valueScore=percentile rank vs exported peer group. -->",
  "",
  "# Quorvane Export",
  "",
];

const LEGEND = [
  "## Legend",
  "",
  "| Key | Meaning |",
  "|-----|---------|",
  "| `-` | unscouted attribute (Scout mode) |",
  "| `a–b` | scouted range (Scout mode) |",
  "| `ip` | in-possession role fits (ranked by pct) |",
  "| `oop` | out-of-possession role fits (ranked by pct) |",
  "| `pct` | 0–100 % of theoretical maximum |",
  "| `stars` | 0–5 stars (pct/20, nearest 0.5) |",
  "| `valueScore` | percentile rank vs this export’s peer group; null=data pending |",
  "",
];

const ALL_SLOTS = "STC, AML, AMC, AMR, DMCL, DMCR, DL, DCL, DCR, DR, GK";

/** The team section up to its first coverage table, for a list that leaves every slot thin. */
function teamHead(players: number, score: string, xiRows: string[]): string[] {
  return [
    "## Team Aggregates",
    "",
    `**Scope:** squad | **Players:** ${players}`,
    "",
    "### Best XI (4-2-3-1 DM Wide)",
    "",
    `IP Score: ${score} | OOP Score: ${score}`,
    "",
    "| Slot | Player | IP Role | OOP Role |",
    "|------|--------|---------|----------|",
    ...xiRows,
    "",
    "### Coverage Gaps",
    "",
    `**Weak IP slots:** ${ALL_SLOTS}`,
    `**Weak OOP slots:** ${ALL_SLOTS}`,
    "",
    "### Top Coverage per Role (IP)",
    "",
  ];
}

describe("markdown export", () => {
  it("writes a small squad in Scout mode line by line", () => {
    expect(report()).toBe(
      [
        ...PLAYER_VIEW_HEAD,
        "**Mode:** scout | **View:** player | **Players:** 2 | **Provenance:** faithful | **Currency:** GBP",
        "",
        ...LEGEND,
        "## Players",
        "",
        "### Zoë Ángel",
        "",
        "**Age:** 21 | **Position:** ST (C) (ST (C)) | **Value:** £3M | **Wage:** £20k | **Contract:** 2027-06-30",
        "",
        "**Attributes:**",
        "",
        "Corners: - | Crossing: 12–15 | Dribbling: 15 | Finishing: 15 | FirstTouch: 15 | FreeKicks: 15",
        "Heading: 15 | LongShots: 15 | LongThrows: 15 | Marking: 15 | Passing: 15 | PenaltyTaking: 15",
        "Tackling: 15 | Technique: 15 | AerialReach: 15 | CommandOfArea: 15 | Communication: 15 | Handling: 15",
        "Kicking: 15 | OneOnOnes: 15 | Reflexes: 15 | RushingOut: 15 | Throwing: 15 | TendencyToPunch: 15",
        "Eccentricity: 15 | Aggression: 15 | Anticipation: 15 | Bravery: 15 | Composure: 15 | Concentration: 15",
        "Decisions: 15 | Determination: 15 | Flair: 15 | Leadership: 15 | OffTheBall: 15 | Positioning: 15",
        "Teamwork: 15 | Vision: 15 | WorkRate: 15 | Acceleration: 15 | Agility: 15 | Balance: 15",
        "JumpingReach: 15 | NaturalFitness: 15 | Pace: 15 | Stamina: 15 | Strength: 15",
        "",
        "**Top IP Role Fits:**",
        "Centre Forward (STC) 75% / 4★ | Channel Forward (STC) 75% / 4★ | Deep-Lying Forward (STC) 75% / 4★ | False Nine (STC) 75% / 4★ | Poacher (STC) 75% / 4★",
        "",
        "**Top OOP Role Fits:**",
        "OP Central Outlet Centre Forward (STC) 75% / 4★ | OP Centre Forward (STC) 75% / 4★ | OP Tracking Centre Forward (STC) 75% / 4★",
        "",
        "**Moneyball:** Value Score 0 | Badges: High Potential (good)",
        "",
        "**Top Style Fits:** Control Possession 75% | Gegenpress 75% | Tiki-Taka 75%",
        "",
        "---",
        "",
        "### Bob Keeper",
        "",
        "**Age:** 30 | **Position:** GK (GK) | **Value:** — | **Wage:** — | **Contract:** —",
        "",
        "**Attributes:**",
        "",
        "Corners: 10 | Crossing: 10 | Dribbling: 10 | Finishing: 10 | FirstTouch: 10 | FreeKicks: 10",
        "Heading: 10 | LongShots: 10 | LongThrows: 10 | Marking: 10 | Passing: 10 | PenaltyTaking: 10",
        "Tackling: 10 | Technique: 10 | AerialReach: 10 | CommandOfArea: 10 | Communication: 10 | Handling: 10",
        "Kicking: 10 | OneOnOnes: 10 | Reflexes: 10 | RushingOut: 10 | Throwing: 10 | TendencyToPunch: 10",
        "Eccentricity: 10 | Aggression: 10 | Anticipation: 10 | Bravery: 10 | Composure: 10 | Concentration: 10",
        "Decisions: 10 | Determination: 10 | Flair: 10 | Leadership: 10 | OffTheBall: 10 | Positioning: 10",
        "Teamwork: 10 | Vision: 10 | WorkRate: 10 | Acceleration: 10 | Agility: 10 | Balance: 10",
        "JumpingReach: 10 | NaturalFitness: 10 | Pace: 10 | Stamina: 10 | Strength: 10",
        "",
        "**Top IP Role Fits:**",
        "Ball-Playing Goalkeeper (GK) 50% / 2.5★ | Goalkeeper (GK) 50% / 2.5★ | No-Nonsense Goalkeeper (GK) 50% / 2.5★",
        "",
        "**Top OOP Role Fits:**",
        "OP Goalkeeper (GK) 50% / 2.5★ | OP Line-Keeper (GK) 50% / 2.5★ | OP Sweeper Keeper (GK) 50% / 2.5★",
        "",
        "**Moneyball:** Value Score data pending | Badges: none",
        "",
        "**Top Style Fits:** Control Possession 50% | Gegenpress 50% | Tiki-Taka 50%",
        "",
        "---",
        "",
      ].join("\n"),
    );
  });

  it("adds CA and PA in Full mode and shows every attribute as its number", () => {
    const lines = report({ mode: "full", includeCalc: false, players: [striker] }).split("\n");
    const at = lines.indexOf("### Zoë Ángel");
    expect(lines.slice(at + 2, at + 7)).toEqual([
      "**Age:** 21 | **Position:** ST (C) (ST (C)) | **Value:** £3M | **Wage:** £20k | **Contract:** 2027-06-30",
      "**CA:** 130 | **PA:** 160",
      "",
      "**Attributes:**",
      "",
    ]);
    expect(lines[at + 7]).toMatch(/^Corners: 15 \| Crossing: 15 \| /);
    // Without the calculations the attributes are followed by the closing rule.
    expect(lines.slice(at + 15)).toEqual(["", "---", ""]);
  });

  it("writes the team aggregates for the team view", () => {
    const lines = report({ view: "team" }).split("\n");
    const at = lines.indexOf("## Team Aggregates");
    expect(lines.slice(at, at + 20)).toEqual(
      teamHead(2, "62.5", [
        "| STC | Zoë Ángel | Centre Forward | OP Central Outlet Centre Forward |",
        "| GK | Bob Keeper | Ball-Playing Goalkeeper | OP Goalkeeper |",
      ]),
    );
    const ipTable = lines.slice(at + 20, at + 37);
    expect(ipTable.slice(0, 5)).toEqual([
      "| Role | Top Player | Pct |",
      "|------|-----------|-----|",
      "| Goalkeeper | Bob Keeper | 50% |",
      "| Ball-Playing Goalkeeper | Bob Keeper | 50% |",
      "| No-Nonsense Goalkeeper | Bob Keeper | 50% |",
    ]);
    expect(ipTable.at(-1)).toBe("| Playmaking Wing-Back | Zoë Ángel | 75% |");
    expect(lines.slice(at + 37, at + 43)).toEqual([
      "",
      "### Top Coverage per Role (OOP)",
      "",
      "| Role | Top Player | Pct |",
      "|------|-----------|-----|",
      "| OP Goalkeeper | Bob Keeper | 50% |",
    ]);
    expect(lines.slice(at + 56)).toEqual(["| OP Pressing Wing-Back | Zoë Ángel | 75% |", ""]);
    expect(report({ view: "nation" })).toContain("**Scope:** nation-squad | **Players:** 2");
    expect(report()).not.toContain("## Team Aggregates");
  });

  it("writes an empty team export with an empty XI and every slot weak", () => {
    const text = report({ players: [], view: "team" });
    expect(text).toContain("**Players:** 0 |");
    expect(text).toContain(
      [
        "## Players",
        "",
        ...teamHead(0, "0", []),
        "| Role | Top Player | Pct |",
        "|------|-----------|-----|",
        "",
        "### Top Coverage per Role (OOP)",
        "",
        "| Role | Top Player | Pct |",
        "|------|-----------|-----|",
        "",
      ].join("\n"),
    );
    expect(text.endsWith("|-----|\n")).toBe(true);
  });
});

describe("JSON export", () => {
  it("writes the documented keys in order, two-space indented, non-ASCII as it is", () => {
    const text = report({ format: "json", mode: "full", view: "team" });
    expect(text).toContain('\n  "meta": {\n    "app": "Quorvane",');
    expect(text).toContain('"a–b": "scouted range');
    expect(text).toContain('"value": "£3M"');
    expect(text).toContain("PA 160/200 · age 21 · £3.0M value");
    expect(text).not.toMatch(/\\u/);
    const doc = JSON.parse(text);
    expect(Object.keys(doc)).toEqual(["meta", "legend", "players", "team"]);
    expect(doc.meta).toEqual({
      app: "Quorvane",
      mode: "full",
      view: "team",
      scope: "2 players (active view filter)",
      provenance: "faithful",
      currency: "GBP",
      scale: "1-20; ca/pa 1-200",
      caveats: [
        "role_fit is a labelled approximation over 47 visible attributes",
        "excludes hidden attributes, traits, and form",
        "ip=in-possession role fit; oop=out-of-possession role fit",
        "moneyball.valueScore is a percentile rank within the exported peer group",
      ],
    });
    expect(Object.keys(doc.legend)).toEqual([
      "-",
      "a–b",
      "pos",
      "ip",
      "oop",
      "pct",
      "stars",
      "valueScore",
      "provenance",
    ]);
    const [first, second] = doc.players;
    expect(Object.keys(first)).toEqual([
      "uid",
      "name",
      "age",
      "bestPosition",
      "positions",
      "value",
      "wage",
      "contract",
      "attrs",
      "ca",
      "pa",
      "roleFits",
      "styleFits",
      "moneyball",
    ]);
    expect(Object.keys(first.attrs)).toEqual([...visibleAttributeNames]);
    expect(first.attrs.Corners).toBe(15);
    expect(first.roleFits.ip).toHaveLength(6);
    expect(first.roleFits.oop[0]).toEqual({
      roleId: "OPCentralOutletCentreForward",
      name: "OP Central Outlet Centre Forward",
      slot: "STC",
      pct: 75,
      stars: 4,
    });
    expect(first.styleFits).toHaveLength(10);
    expect(first.styleFits[9]).toEqual({
      styleId: "LowBlock",
      name: "Low Block",
      pct: 75,
      stars: 4,
    });
    expect(first.moneyball).toEqual({
      valueScore: 0,
      badges: [
        {
          id: "high-potential",
          label: "High Potential",
          why: "PA 160/200 · age 21 · £3.0M value",
          tone: "good",
        },
      ],
      lockedBadges: ["hidden-gem", "sell-high", "buy-low"],
    });
    expect(second).toMatchObject({
      bestPosition: "GK",
      positions: "GK",
      value: "—",
      wage: "—",
      contract: "—",
      ca: 110,
      pa: 120,
      moneyball: { valueScore: "data pending", badges: [] },
    });
    expect(Object.keys(doc.team)).toEqual([
      "scope",
      "playerCount",
      "coverageTopPerRole",
      "bestXi",
      "gaps",
    ]);
    expect(doc.team.scope).toBe("squad");
    expect(doc.team.bestXi.slots[1]).toEqual({
      slot: "GK",
      player: "Bob Keeper",
      ipRole: "Ball-Playing Goalkeeper",
      oopRole: "OP Goalkeeper",
    });
  });

  it("shows scouting knowledge in Scout mode and leaves out CA, PA and the team", () => {
    const doc = JSON.parse(report({ format: "json" }));
    expect(doc.players[0].attrs).toMatchObject({ Corners: "-", Crossing: "12–15", Dribbling: 15 });
    expect(doc.players[0]).not.toHaveProperty("ca");
    expect(doc).not.toHaveProperty("team");
    const moneyball = JSON.parse(report({ format: "json", mode: "moneyball" }));
    expect(moneyball.players[0].attrs.Corners).toBe(15);
    expect(moneyball.players[0]).not.toHaveProperty("pa");
  });

  it("exports an empty list and a single player", () => {
    const empty = JSON.parse(report({ format: "json", players: [] }));
    expect(empty.players).toEqual([]);
    expect(empty.meta.scope).toBe("0 players (active view filter)");
    const single = JSON.parse(report({ format: "json", players: [striker] }));
    expect(single.meta.scope).toBe("1 player (active view filter)");
    expect(single.players[0].moneyball.valueScore).toBe(0);
  });

  it("cuts the list to topN, which is also the peer group", () => {
    const cheap = makePlayer(102, 15, {
      positionFamiliarity: { STC: 18 },
      value: 1_000_000,
      wage: 20_000,
    });
    const players = [striker, cheap, keeper];
    const all = JSON.parse(report({ format: "json", players }));
    expect(
      all.players.map((p: { moneyball: { valueScore: unknown } }) => p.moneyball.valueScore),
    ).toEqual([0, 50, "data pending"]);
    const top = JSON.parse(report({ format: "json", players, topN: 1 }));
    expect(top.meta.scope).toBe("1 player (active view filter)");
    expect(top.players).toHaveLength(1);
    expect(top.players[0].moneyball.valueScore).toBe(0);
  });

  it("leaves the calculations out when asked to and uses the provider it is given", () => {
    const provider = new RoleFitProvider();
    const doc = JSON.parse(report({ format: "json", includeCalc: false, provider, view: "team" }));
    expect(Object.keys(doc.players[0]).at(-1)).toBe("attrs");
    expect(provider.cache.size).toBeGreaterThan(0);
  });

  it("fails with the reader's error when a player's knowledge is missing", () => {
    const stranger = makePlayer(999, 10);
    const known = reader(squad);
    expect(() => report({ players: [striker, stranger], reader: known, format: "json" })).toThrow(
      "unknown uid 999",
    );
    expect(() => report({ players: [stranger], reader: known, mode: "full" })).toThrow(
      "unknown uid 999",
    );
  });
});

describe("export in steps", () => {
  it.each([
    ["no players", [], "team"],
    ["one player", [striker], "player"],
    ["a squad with its team", squad, "team"],
    [
      "a larger list than a step",
      Array.from({ length: 450 }, (_, i) => makePlayer(1000 + i, 12)),
      "nation",
    ],
  ] as const)("writes %s as JSON.stringify with two spaces would", (_, players, view) => {
    const text = report({ players, view, format: "json", mode: "full" });
    expect(text).toBe(JSON.stringify(JSON.parse(text), null, 2));
    expect((JSON.parse(text) as { players: unknown[] }).players).toHaveLength(players.length);
  });

  it("builds one content for both formats and tells how far it got", () => {
    const players = Array.from({ length: 450 }, (_, i) => makePlayer(1000 + i, 12));
    const options: ExportOptions = {
      players,
      reader: reader(players),
      mode: "full",
      view: "team",
      currency: "GBP",
      format: "json",
    };
    const steps = reportContentSteps(options);
    const shares: number[] = [];
    let next = steps.next();
    for (; !next.done; next = steps.next()) shares.push(next.value);
    expect(shares.at(-1)).toBe(400 / 450);
    const content = next.value;
    for (const format of ["json", "markdown"]) {
      const text = drain(reportTextSteps({ ...options, format }, content)).join("");
      expect(text).toBe(exportReport({ ...options, format }));
    }
  });
});
