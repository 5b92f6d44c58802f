// How feet, loans and attributes read and which colour a value is drawn in, the same in every view.
import {
  hiddenAttributeNames,
  isAttributeRange,
  visibleAttributeNames,
  type AttributeKnowledge,
  type AttributeName,
  type Foot,
  type KnowledgeMap,
  type PlayerSource,
  type VisibleAttributeName,
} from "./player.ts";

export type Mode = "scout" | "full" | "moneyball";

export const strongFootAt = 14;

export function footLabel(foot: Foot): "R/L" | "R" | "L" {
  const right = foot.right >= strongFootAt;
  const left = foot.left >= strongFootAt;
  if (right && left) return "R/L";
  if (right) return "R";
  if (left) return "L";
  return foot.right >= foot.left ? "R" : "L";
}

export function loanStatusLabel(status: unknown): string {
  if (status === "in") return "Loan in";
  if (status === "out") return "Loan out";
  return "";
}

export interface AttributeDisplay {
  display: string;
  value: number | null;
  approx: boolean;
}

export function attributeDisplay(
  value: number,
  knowledge: AttributeKnowledge,
  mode: Mode,
  approx = false,
): AttributeDisplay {
  if (mode === "scout") {
    if (knowledge === "unknown") return { display: "-", value: null, approx: false };
    if (isAttributeRange(knowledge)) {
      return { display: `${knowledge.lo}–${knowledge.hi}`, value: null, approx };
    }
  }
  return { display: String(value), value, approx: false };
}

export type ColourBand = "excellent" | "good" | "average" | "low";
export type BandScale = "ability" | "pct" | "attr";

export const bandColour: Readonly<Record<ColourBand, string>> = {
  excellent: "#0AFF6F",
  good: "#0A8D14",
  average: "#B8C4B9",
  low: "#D00303",
};

// For a shown value that has no number (unscouted, or a range in scout mode).
export const noValueColour = "#6B7280";

export function colourBand(value: number, scale: string): ColourBand {
  // Multiplying first keeps whole abilities and percentages exact at the band limits.
  const scaled =
    scale === "ability" ? (value * 20) / 200 : scale === "pct" ? (value * 20) / 100 : value;
  if (scaled >= 16) return "excellent";
  if (scaled >= 11) return "good";
  if (scaled >= 6) return "average";
  return "low";
}

export function emphasisLevel(weight: number): 0 | 1 | 2 | 3 {
  if (weight >= 5) return 3;
  if (weight >= 3) return 2;
  if (weight >= 1) return 1;
  return 0;
}

const labelExceptions: Readonly<Partial<Record<AttributeName, string>>> = {
  FirstTouch: "First Touch",
  FreeKicks: "Free Kick Taking",
  LongShots: "Long Shots",
  LongThrows: "Long Throws",
  PenaltyTaking: "Penalty Taking",
  AerialReach: "Aerial Reach",
  CommandOfArea: "Command of Area",
  OneOnOnes: "One on Ones",
  RushingOut: "Rushing Out (Tendency)",
  TendencyToPunch: "Punching (Tendency)",
  OffTheBall: "Off the Ball",
  WorkRate: "Work Rate",
  JumpingReach: "Jumping Reach",
  NaturalFitness: "Natural Fitness",
  ImportantMatches: "Important Matches",
  InjuryProneness: "Injury Proneness",
};

// The visible names already run group by group, each group in display order.
export const technicalAttributes: readonly VisibleAttributeName[] = visibleAttributeNames.slice(
  0,
  14,
);
export const goalkeepingAttributes: readonly VisibleAttributeName[] = visibleAttributeNames.slice(
  14,
  25,
);
export const mentalAttributes: readonly VisibleAttributeName[] = visibleAttributeNames.slice(
  25,
  39,
);
export const physicalAttributes: readonly VisibleAttributeName[] = visibleAttributeNames.slice(39);

// A name is its own label unless listed above.
export const attributeLabels: Readonly<Record<AttributeName, string>> = Object.fromEntries(
  [...visibleAttributeNames, ...hiddenAttributeNames].map((name) => [
    name,
    labelExceptions[name] ?? name,
  ]),
) as Record<AttributeName, string>;

// What the mode lets a view know of an attribute: everything outside Scout mode; in Scout mode
// what the scouts know, and nothing when there is no knowledge of the player at all.
export function knowledgeInMode(
  mode: Mode,
  knowledge: KnowledgeMap | null | undefined,
  name: VisibleAttributeName,
): AttributeKnowledge {
  if (mode !== "scout") return "exact";
  return knowledge?.[name] ?? "unknown";
}

// A source's knowledge as views ask for it: null for a player the source does not hold (between
// a read's end and its result the store can show players its source has not got yet).
export function knowledgeLookup(source: PlayerSource): (uid: number) => KnowledgeMap | null {
  return (uid) => {
    try {
      return source.getKnowledge(uid);
    } catch {
      return null;
    }
  };
}

// The colour a role-fit percentage is drawn in.
export function pctColour(pct: number): string {
  return bandColour[colourBand(pct, "pct")];
}
