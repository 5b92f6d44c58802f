// Position bands and sides, and the two texts every view shows for a player's positions.
import {
  positionCodes,
  type Player,
  type PositionCode,
  type PositionFamiliarity,
} from "./player.ts";

export type PositionBand = "GK" | "D" | "WB" | "DM" | "M" | "AM" | "ST";
export type PositionSide = "L" | "C" | "R";

export const bandOrder: readonly PositionBand[] = ["GK", "D", "WB", "DM", "M", "AM", "ST"];

export const positionBand: Readonly<Record<PositionCode, PositionBand>> = {
  GK: "GK",
  DL: "D",
  DCL: "D",
  DC: "D",
  DCR: "D",
  DR: "D",
  WBL: "WB",
  WBR: "WB",
  DMCL: "DM",
  DMC: "DM",
  DMCR: "DM",
  ML: "M",
  MCL: "M",
  MC: "M",
  MCR: "M",
  MR: "M",
  AML: "AM",
  AMCL: "AM",
  AMC: "AM",
  AMCR: "AM",
  AMR: "AM",
  STCL: "ST",
  STC: "ST",
  STCR: "ST",
};

const wideLeft = new Set<PositionCode>(["DL", "WBL", "ML", "AML"]);
const wideRight = new Set<PositionCode>(["DR", "WBR", "MR", "AMR"]);

// The left and right central sub-slots (DCL, STCR, …) count as central.
export function positionSide(code: PositionCode): PositionSide {
  if (wideLeft.has(code)) return "L";
  if (wideRight.has(code)) return "R";
  return "C";
}

const sideRank: Readonly<Record<PositionSide, number>> = { C: 0, L: 1, R: 2 };

// Band by band, central codes before left before right; stable within a group.
export const scanOrder: readonly PositionCode[] = [...positionCodes].sort(
  (a, b) =>
    bandOrder.indexOf(positionBand[a]) - bandOrder.indexOf(positionBand[b]) ||
    sideRank[positionSide(a)] - sideRank[positionSide(b)],
);

export const playsPositionAt = 10;

const summarySideOrder: readonly PositionSide[] = ["R", "L", "C"];

export function positionsSummary(familiarity: PositionFamiliarity): string {
  const sides = new Map<PositionBand, Set<PositionSide>>();
  for (const [code, level] of Object.entries(familiarity) as [PositionCode, number | undefined][]) {
    const band = positionBand[code];
    if (band === undefined || !((level ?? 0) >= playsPositionAt)) continue;
    let set = sides.get(band);
    if (!set) sides.set(band, (set = new Set()));
    set.add(positionSide(code));
  }
  const parts: string[] = [];
  for (const band of bandOrder) {
    const set = sides.get(band);
    if (!set) continue;
    if (band === "GK") parts.push("GK");
    else parts.push(`${band} (${summarySideOrder.filter((side) => set.has(side)).join("")})`);
  }
  return parts.join(", ");
}

// Each code's place in scanOrder, and the text it shows as a best position.
const scanRank = new Map(scanOrder.map((code, i) => [code as string, i]));
const bestText = new Map(
  positionCodes.map((code) => [
    code as string,
    code === "GK" ? "GK" : `${positionBand[code]} (${positionSide(code)})`,
  ]),
);

// No threshold here: any familiarity above 0 can make the best position. The highest level wins,
// the code first in scanOrder among equals. Only the codes the player has are visited: a list of
// tens of thousands is keyed by this for its default order.
export function bestPosition(familiarity: PositionFamiliarity): string {
  let best: string | null = null;
  let bestLevel = 0;
  let bestRank = 0;
  for (const code in familiarity) {
    const rank = scanRank.get(code);
    if (rank === undefined) continue;
    const level = familiarity[code as PositionCode] ?? 0;
    if (level > bestLevel || (level === bestLevel && best !== null && rank < bestRank)) {
      best = code;
      bestLevel = level;
      bestRank = rank;
    }
  }
  return best === null ? "—" : bestText.get(best)!;
}

// Players never change once built, so each one's summary is worked out at most once; this keeps
// sorting and filtering long lists cheap. The best position is quick enough to work out afresh.
const summaryCache = new WeakMap<Player, string>();

export function playerBestPosition(player: Player): string {
  return bestPosition(player.positionFamiliarity);
}

export function playerPositionsSummary(player: Player): string {
  let text = summaryCache.get(player);
  if (text === undefined) {
    summaryCache.set(player, (text = positionsSummary(player.positionFamiliarity)));
  }
  return text;
}
