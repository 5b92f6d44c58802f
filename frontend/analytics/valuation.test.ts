import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { positionCodes, type Player } from "../data/player";
import { RoleFitProvider, roleFitsByPhase, type RoleFitService } from "./roleFit";
import { makePlayer } from "../data/testPlayers";
import {
  ValuationConfig,
  caPercentile,
  computeAgeFactor,
  computeBadges,
  computeValueScore,
  computeValueScores,
  contractMonthsRemaining,
  contractWeeksRemaining,
  costPerUnit,
  percentileRank,
  type ValueScoreResult,
} from "./valuation";

const NOW = Date.UTC(2026, 0, 1); // midnight UTC, 1 January 2026
const DAY = 86_400_000;
const MONTH = 2_630_016_000;

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(NOW);
});
afterEach(() => {
  vi.useRealTimers();
});

/** A player with money data: every attribute 10 (50 % for any role) unless told otherwise. */
function priced(
  uid: number,
  value: number | null,
  wage: number | null,
  extra: Partial<Player> = {},
) {
  return makePlayer(uid, 10, { value, wage, ...extra });
}

describe("computeAgeFactor", () => {
  it.each([
    [14, 1 + (0.3 * 13) / 11],
    [15, 1 + (0.3 * 12) / 11],
    [16, 1.3],
    [21, 1 + (0.3 * 6) / 11],
    [28, 0.96],
    [33, 0.76],
    [51, 0.04],
    [52, 0.01],
    [60, 0.01],
  ])("age %i gives %f", (age, factor) => {
    expect(computeAgeFactor(age, ValuationConfig)).toBeCloseTo(factor, 12);
  });

  it("gives exactly 1 at the peak age and more than the youth bonus below the minimum age", () => {
    expect(computeAgeFactor(27)).toBe(1);
    expect(computeAgeFactor(14)).toBeGreaterThan(1.3);
    expect(computeAgeFactor(21).toFixed(4)).toBe("1.1636");
  });
});

describe("contract time", () => {
  it.each([null, undefined, "", "soon", "2026-02-30", "30/06/2027"])(
    "counts %j as no usable date",
    (text) => {
      expect(contractWeeksRemaining(text, NOW)).toBe(0);
      expect(contractMonthsRemaining(text, NOW)).toBeNull();
    },
  );

  it("counts from now to midnight UTC at the start of the end date", () => {
    expect(contractWeeksRemaining("2026-12-31", NOW)).toBe(52);
    expect(contractWeeksRemaining("2026-01-04", NOW + DAY / 2)).toBe(2.5 / 7);
    expect(contractMonthsRemaining("2026-01-31", NOW)).toBe((30 * DAY) / MONTH);
    // Reads the clock when no time is given.
    expect(contractWeeksRemaining("2026-01-15")).toBe(2);
  });

  it("never gives negative weeks but does give negative months for a past date", () => {
    expect(contractWeeksRemaining("2025-12-31", NOW)).toBe(0);
    expect(contractMonthsRemaining("2025-12-31", NOW)).toBe(-DAY / MONTH);
  });
});

describe("percentiles", () => {
  it("counts the share strictly below, 0.5 for an empty list", () => {
    expect(percentileRank(5, [])).toBe(0.5);
    expect(percentileRank(5, [1, 5, 5, 9])).toBe(0.25);
    expect(percentileRank(10, [1, 5, 5, 9])).toBe(1);
    expect(caPercentile(120, [])).toBe(0.5);
    const group = [100, 120, 140, 90].map((ca, i) => makePlayer(i, 10, { ca }));
    expect(caPercentile(120, group)).toBe(0.5);
  });
});

describe("computeValueScore", () => {
  const scores = (group: Player[]) => group.map((p) => computeValueScore(p, group).score);

  it("scores the only complete player of a group 0", () => {
    const group = [priced(1, 1_000_000, 5_000), priced(2, 2_000_000, null), priced(3, null, null)];
    expect(scores(group)).toEqual([0, null, null]);
  });

  it("scores four complete peers with distinct raw values 0, 25, 50 and 75", () => {
    const group = [4, 1, 3, 2].map((m, i) => priced(i, m * 1_000_000, 0));
    expect(scores(group)).toEqual([0, 75, 25, 50]);
    expect(computeValueScores(group).map((r) => r.score)).toEqual([0, 75, 25, 50]);
  });

  it("scores two complete peers with equal raw values both 0", () => {
    const group = [priced(1, 1_000_000, 1_000), priced(2, 1_000_000, 1_000)];
    expect(scores(group)).toEqual([0, 0]);
  });

  it("rounds 23 of 80 peers below to 28.7, as the double 287.49999… rounds", () => {
    const group = Array.from({ length: 80 }, (_, i) => priced(i, 1_000_000 + i * 1_000, 0));
    // Higher value, lower raw: the 23 players after index 56 lie below it.
    const result = computeValueScore(group[56]!, group);
    expect(result.score).toBe(28.7);
    expect(result.breakdown.find((r) => r.label === "Percentile rank")?.value).toBe("28.7%");
  });

  it("capitalises half the remaining wages into the cost", () => {
    const player = priced(1, 3_000_000, 10_000, { contractExpiry: "2026-12-31", age: 27 });
    const result = computeValueScore(player, [player]);
    expect(result.costAdj).toBe(3_260_000);
    expect(result.raw).toBe(0.5 / 3_260_000);
    expect(result.breakdown).toEqual([
      { label: "Q_ability", value: "50.0%" },
      { label: "Q_ability source", value: "role-fit" },
      { label: "Quality (w_prod=0)", value: "0.5000" },
      { label: "AgeFactor", value: "1.000" },
      { label: "Value", value: 3_000_000 },
      { label: "Wage/wk", value: 10_000 },
      { label: "Contract weeks remaining", value: 52 },
      { label: "λ (wage capitalisation)", value: 0.5 },
      { label: "Cost_adj", value: 3_260_000 },
      { label: "ValueRaw (quality×age/cost)", value: "1.5337e-7" },
      { label: "Peer group size", value: 1 },
      { label: "Percentile rank", value: "0.0%" },
      { label: "ValueScore", value: 0 },
    ]);
  });

  it("floors the cost at 10,000 when value and wage are both 0", () => {
    const player = priced(1, 0, 0, { age: 27 });
    const result = computeValueScore(player, [player]);
    expect(result.costAdj).toBe(10_000);
    expect(result.dataComplete).toBe(true);
    expect(result.breakdown.find((r) => r.label === "ValueRaw (quality×age/cost)")?.value).toBe(
      "5.0000e-5",
    );
  });

  it("falls back to the CA percentile when the best IP fit is 0 %", () => {
    const blank = makePlayer(1, 0, { ca: 150, value: 1_000_000, wage: 1_000 });
    const group = [blank, ...[100, 120, 160].map((ca, i) => makePlayer(i + 2, 10, { ca }))];
    const result = computeValueScore(blank, group);
    expect(result).toMatchObject({ qAbility: 0.5, qAbilitySource: "ca-percentile", quality: 0.5 });
  });

  it("falls back to the CA percentile when rating fails, and the group size counts everyone", () => {
    const failing: RoleFitService = {
      source: "test",
      roleFit: () => {
        throw new Error("no ratings");
      },
    };
    const group = [priced(1, 1_000_000, 1_000, { ca: 90 }), priced(2, null, null, { ca: 80 })];
    const result = computeValueScore(group[0]!, group, failing);
    expect(result).toMatchObject({ qAbility: 0.5, qAbilitySource: "ca-percentile", score: 0 });
    expect(result.breakdown.find((r) => r.label === "Peer group size")?.value).toBe(2);
  });

  it("gives the incomplete result and its five rows when the wage is missing", () => {
    const player = priced(1, 14_000_000, null, { age: 21 });
    const result = computeValueScore(player, [player]);
    expect(result).toMatchObject({
      score: null,
      raw: null,
      costAdj: null,
      dataComplete: false,
      qAbility: 0.5,
      qAbilitySource: "role-fit",
    });
    expect(result.breakdown).toEqual([
      { label: "Q_ability", value: "50.0%" },
      { label: "Q_ability source", value: "role-fit" },
      { label: "AgeFactor", value: "1.164" },
      { label: "Value", value: 14_000_000 },
      { label: "Wage", value: "null — data pending" },
    ]);
  });

  it("scores a player against a group he is not part of", () => {
    const group = [priced(1, 2_000_000, 0), priced(2, 4_000_000, 0)];
    expect(computeValueScore(priced(3, 3_000_000, 0), group).score).toBe(50);
    expect(computeValueScore(priced(4, 1_000_000, 0), []).score).toBe(50);
  });
});

describe("computeBadges", () => {
  function result(score: number | null): ValueScoreResult {
    return {
      score,
      raw: score === null ? null : 1,
      quality: 0.5,
      costAdj: score === null ? null : 1,
      ageFactor: 1,
      qAbility: 0.5,
      qAbilitySource: "role-fit",
      dataComplete: score !== null,
      breakdown: [],
    };
  }
  const badgeOf = (player: Player, r: ValueScoreResult, id: string) =>
    computeBadges(player, r).badges.find((b) => b.id === id);

  it("awards a Bargain at 72.5 with a value of at most 5,000,000", () => {
    const player = priced(1, 5_000_000, 1_000, { pa: 120 });
    expect(computeBadges(player, result(72.5))).toEqual({
      badges: [
        {
          id: "bargain",
          label: "Bargain",
          why: "Value Score 73/100 (top 28th percentile) at transfer value ≤ £5.0M",
          tone: "good",
        },
      ],
      lockedBadges: ["hidden-gem", "sell-high", "buy-low"],
    });
    expect(badgeOf(priced(1, 5_000_001, 1_000), result(72.5), "bargain")).toBeUndefined();
    expect(badgeOf(player, result(69.9), "bargain")).toBeUndefined();
  });

  it("marks a player Overpriced at a score of 35 or less and a value of 10,000,000 or more", () => {
    const player = priced(1, 10_000_000, 1_000, { pa: 120 });
    expect(badgeOf(player, result(35), "overpriced")).toEqual({
      id: "overpriced",
      label: "Overpriced",
      why: "Value Score 35/100 (bottom third) but transfer value ≥ £10.0M — cost exceeds quality",
      tone: "bad",
    });
    expect(badgeOf(player, result(35.1), "overpriced")).toBeUndefined();
    expect(badgeOf(player, result(null), "overpriced")).toBeUndefined();
  });

  it.each([
    [null, "PA 150/200 · age 21 · value unknown"],
    [7_250_000, "PA 150/200 · age 21 · £7.3M value"],
    [8_000_000, "PA 150/200 · age 21 · £8.0M value"],
    [8_000_001, undefined],
  ])("flags High Potential for a value of %j whatever the completeness", (value, why) => {
    const player = priced(1, value, null, { pa: 150, age: 21 });
    expect(badgeOf(player, result(null), "high-potential")?.why).toBe(why);
  });

  it("needs PA 150 and an age of at most 23 for High Potential", () => {
    expect(
      badgeOf(priced(1, null, null, { pa: 149, age: 21 }), result(null), "high-potential"),
    ).toBeUndefined();
    expect(
      badgeOf(priced(1, null, null, { pa: 170, age: 24 }), result(null), "high-potential"),
    ).toBeUndefined();
  });

  it.each([
    [0.4, "0 months remaining on contract (expires 2027-06-30)"],
    [0.6, "1 month remaining on contract (expires 2027-06-30)"],
    [11.6, "12 months remaining on contract (expires 2027-06-30)"],
    [12, undefined],
    [-1 / 30.44, undefined], // ended yesterday
  ])("writes %f months left as %j", (months, why) => {
    vi.setSystemTime(Date.UTC(2027, 5, 30) - months * MONTH);
    const player = priced(1, null, null, { pa: 100, contractExpiry: "2027-06-30" });
    expect(badgeOf(player, result(null), "contract-expiring")?.why).toBe(why);
  });

  it("orders the badges bargain, high potential, contract expiring", () => {
    const player = priced(1, 1_000_000, 500, { pa: 160, age: 19, contractExpiry: "2026-03-01" });
    expect(computeBadges(player, result(90)).badges.map((b) => [b.id, b.tone])).toEqual([
      ["bargain", "good"],
      ["high-potential", "good"],
      ["contract-expiring", "info"],
    ]);
    for (const badge of computeBadges(player, result(90)).badges) {
      expect(Object.keys(badge)).toEqual(["id", "label", "why", "tone"]);
    }
  });
});

describe("costPerUnit", () => {
  it.each([
    [6_000_000, 120, 150, 50_000, 200_000],
    [6_000_000, 120, 120, 50_000, null],
    [6_000_000, 0, 0, null, null],
    [null, 120, 150, null, null],
    [0, 120, 150, 0, 0],
  ])("value %j, CA %i, PA %i", (value, ca, pa, perCaPoint, perPaHeadroom) => {
    expect(costPerUnit(priced(1, value, null, { ca, pa }))).toEqual({ perCaPoint, perPaHeadroom });
  });
});

describe("value score at scale", () => {
  // The definition read literally: every peer's raw value recomputed for every player scored.
  function definitionScore(player: Player, group: Player[], provider: RoleFitService) {
    const qualityOf = (p: Player) => {
      let best: number | undefined;
      try {
        best = roleFitsByPhase(p, provider).IP[0]?.pct;
      } catch {
        best = undefined;
      }
      return best !== undefined && best > 0 ? best / 100 : caPercentile(p.ca, group);
    };
    const complete = (p: Player) => p.value != null && p.wage != null;
    const rawOf = (p: Player) => {
      const quality = 1 * qualityOf(p) + 0 * 0;
      const weeks = contractWeeksRemaining(p.contractExpiry);
      const cost = Math.max(10_000, p.value! + 0.5 * p.wage! * weeks);
      return (quality * computeAgeFactor(p.age)) / cost;
    };
    if (!complete(player)) return { score: null, raw: null };
    const raw = rawOf(player);
    const peers = group.filter(complete).map(rawOf);
    const fraction = peers.length === 0 ? 0.5 : peers.filter((v) => v < raw).length / peers.length;
    return { score: Math.round(fraction * 100 * 10) / 10, raw };
  }

  function randomGroup(seed: number, size: number): Player[] {
    let state = seed;
    const next = () => {
      state = (state * 1_103_515_245 + 12_345) % 2_147_483_648;
      return state / 2_147_483_648;
    };
    const int = (lo: number, hi: number) => lo + Math.floor(next() * (hi - lo + 1));
    const pick = <T>(items: readonly T[]) => items[int(0, items.length - 1)]!;
    const players: Player[] = [];
    for (let uid = 1; uid <= size; uid++) {
      if (players.length > 0 && next() < 0.08) {
        // A twin of an earlier player under another uid: equal raw values must tie.
        players.push({ ...pick(players), uid });
        continue;
      }
      const positions: Record<string, number> = {};
      for (let k = int(0, 3); k > 0; k--) positions[pick(positionCodes)] = int(0, 20);
      const blank = next() < 0.05;
      players.push(
        makePlayer(uid, 0, {
          type: pick(["GK", "OUTFIELD", "OUTFIELD", "OUTFIELD", "BOTH"] as const),
          attributes: Object.fromEntries(
            Object.keys(makePlayer(0, 0).attributes).map((n) => [n, blank ? 0 : int(1, 20)]),
          ),
          positionFamiliarity: positions,
          age: int(14, 45),
          ca: int(40, 200),
          pa: int(40, 200),
          value: next() < 0.15 ? null : pick([0, int(0, 2_000) * 25_000, int(1, 9) * 1_000_000]),
          wage: next() < 0.15 ? null : pick([0, int(1, 400) * 500]),
          contractExpiry: pick([
            null,
            "",
            "unknown",
            `${int(2024, 2031)}-0${int(1, 9)}-${int(10, 28)}`,
          ]),
        }),
      );
    }
    return players;
  }

  it("matches the definition bit for bit on a few hundred random players", () => {
    vi.setSystemTime(NOW + 37_123_457);
    const group = randomGroup(20260101, 300);
    const provider = new RoleFitProvider();
    const fast = computeValueScores(group, provider);
    const viaSingle = group.map((p) => computeValueScore(p, group, provider));
    group.forEach((player, i) => {
      const expected = definitionScore(player, group, provider);
      expect(Object.is(fast[i]!.score, expected.score), `score of uid ${player.uid}`).toBe(true);
      expect(Object.is(fast[i]!.raw, expected.raw), `raw of uid ${player.uid}`).toBe(true);
      expect(viaSingle[i]).toEqual(fast[i]);
    });
    const complete = fast.filter((r) => r.dataComplete);
    expect(complete.length).toBeGreaterThan(200);
    expect(complete.some((r) => r.qAbilitySource === "ca-percentile")).toBe(true);
    expect(new Set(complete.map((r) => r.score)).size).toBeGreaterThan(100);
  });

  it("computes the peer group once for every player of a board sharing a provider", () => {
    const group = randomGroup(7, 60);
    const provider = new RoleFitProvider();
    const spy = vi.spyOn(provider, "roleFit");
    const boardScores = group.map((p) => computeValueScore(p, group, provider).score);
    // Each player's in-possession fits were asked for once, when the group was computed for the
    // first score; the value score needs no out-of-possession fit.
    const fitsPerPlayer = group.map((p) => roleFitsByPhase(p).IP.length);
    expect(spy.mock.calls.length).toBe(fitsPerPlayer.reduce((a, b) => a + b, 0));
    expect(boardScores).toEqual(computeValueScores(group).map((r) => r.score));
  });

  it("keeps a board's peer group while its provider and list live, whatever the clock says", () => {
    const contract = { contractExpiry: "2027-01-01" };
    const group = [priced(1, 1_000_000, 1_000, contract), priced(2, 2_000_000, 1_000, contract)];
    const provider = new RoleFitProvider();
    const first = group.map((p) => computeValueScore(p, group, provider));
    const spy = vi.spyOn(provider, "roleFit");
    vi.advanceTimersByTime(30 * DAY);
    expect(group.map((p) => computeValueScore(p, group, provider))).toEqual(first);
    expect(spy).not.toHaveBeenCalled();
    // Another list is another board, costed at the time it is first scored.
    const later = computeValueScore(group[0]!, [...group], provider);
    expect(later.costAdj).toBeCloseTo(first[0]!.costAdj! - (0.5 * 1_000 * 30) / 7, 6);
  });
});
