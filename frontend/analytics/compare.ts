// Two to four players side by side: one row per fact with the best value of each row marked, and
// the group averages their radar is drawn from. Attributes read as the current mode shows them,
// so a comparison in Scout mode tells no more than the profile does.
import {
  attributeDisplay,
  attributeLabels,
  colourBand,
  goalkeepingAttributes,
  knowledgeInMode,
  mentalAttributes,
  physicalAttributes,
  technicalAttributes,
  type ColourBand,
  type Mode,
} from "../data/display.ts";
import { abilitiesShown } from "../data/filters.ts";
import { formatMoney } from "../data/money.ts";
import {
  hiddenAttributeNames,
  isAttributeRange,
  type AttributeKnowledge,
  type HiddenAttributeName,
  type KnowledgeMap,
  type Player,
  type VisibleAttributeName,
} from "../data/player.ts";
import { playerBestPosition } from "../data/positions.ts";
import { roundHalfUpTo } from "./numbers.ts";
import { RoleFitProvider, roleFitsByPhase, type RoleFitService } from "./roleFit.ts";

export interface CompareContext {
  mode: Mode;
  currency: string;
  // The knowledge map of a player, or null when the current source has none for him.
  knowledge: (uid: number) => KnowledgeMap | null;
  provider?: RoleFitService;
}

export interface CompareCell {
  display: string;
  // The number the row is judged by; null when there is none to judge.
  value: number | null;
  band: ColourBand | null;
  best: boolean;
}

export interface CompareRow {
  key: string;
  label: string;
  cells: CompareCell[];
}

export interface CompareSection {
  title: string;
  rows: CompareRow[];
}

// For each value whether it is the row's best. Only a row that tells the players apart marks
// anything: when every value is equal, or fewer than two have one, none is marked.
export function bestMarks(values: readonly (number | null)[], lowerIsBetter = false): boolean[] {
  const numbers = values.filter((value): value is number => value !== null);
  if (numbers.length < 2) return values.map(() => false);
  const best = lowerIsBetter ? Math.min(...numbers) : Math.max(...numbers);
  if (numbers.every((value) => value === best) && numbers.length === values.length) {
    return values.map(() => false);
  }
  return values.map((value) => value === best);
}

interface Shown {
  display: string;
  value: number | null;
  band: ColourBand | null;
}

function row(
  key: string,
  label: string,
  shown: Shown[],
  ranked: "high" | "low" | "none",
): CompareRow {
  const marks =
    ranked === "none"
      ? shown.map(() => false)
      : bestMarks(
          shown.map((s) => s.value),
          ranked === "low",
        );
  return { key, label, cells: shown.map((s, i) => ({ ...s, best: marks[i] ?? false })) };
}

function knowledgeOf(
  context: Pick<CompareContext, "mode" | "knowledge">,
  player: Player,
  name: VisibleAttributeName,
): AttributeKnowledge {
  return knowledgeInMode(
    context.mode,
    context.mode === "scout" ? context.knowledge(player.uid) : null,
    name,
  );
}

function shownAttribute(
  context: CompareContext,
  player: Player,
  name: VisibleAttributeName,
): Shown {
  const display = attributeDisplay(
    player.attributes[name],
    knowledgeOf(context, player, name),
    context.mode,
  );
  return {
    display: display.display,
    value: display.value,
    band: display.value === null ? null : colourBand(display.value, "attr"),
  };
}

const plain = (display: string): Shown => ({ display, value: null, band: null });

// Higher is worse for these, so the lowest is the one to mark.
const lowerIsBetterHidden = new Set<HiddenAttributeName>([
  "Controversy",
  "Dirtiness",
  "InjuryProneness",
]);

export function comparisonSections(
  players: readonly Player[],
  context: CompareContext,
): CompareSection[] {
  const provider = context.provider ?? new RoleFitProvider();
  const fits = players.map((player) => roleFitsByPhase(player, provider));
  const full = abilitiesShown(context.mode);

  const ability = (read: (p: Player) => number): Shown[] =>
    players.map((p) => ({
      display: String(read(p)),
      value: read(p),
      band: colourBand(read(p), "ability"),
    }));
  const bestRole = (phase: "IP" | "OOP"): Shown[] =>
    fits.map((f) => {
      const fit = f[phase][0];
      if (!fit) return plain("—");
      return {
        display: `${fit.name} ${fit.pct}%`,
        value: fit.pct,
        band: colourBand(fit.pct, "pct"),
      };
    });

  const profile: CompareRow[] = [
    row(
      "position",
      "Position",
      players.map((p) => plain(playerBestPosition(p))),
      "none",
    ),
    row(
      "age",
      "Age",
      players.map((p) => plain(String(p.age))),
      "none",
    ),
  ];
  if (full) {
    profile.push(
      row(
        "ca",
        "CA",
        ability((p) => p.ca),
        "high",
      ),
    );
    profile.push(
      row(
        "pa",
        "PA",
        ability((p) => p.pa),
        "high",
      ),
    );
  }
  profile.push(
    row(
      "value",
      "Value",
      players.map((p) => plain(formatMoney(p.value, context.currency))),
      "none",
    ),
    row(
      "wage",
      "Wage",
      players.map((p) => plain(formatMoney(p.wage, context.currency))),
      "none",
    ),
    row("ip", "Best IP role", bestRole("IP"), "high"),
    row("oop", "Best OOP role", bestRole("OOP"), "high"),
  );

  const attributeSection = (
    title: string,
    names: readonly VisibleAttributeName[],
  ): CompareSection => ({
    title,
    rows: names.map((name) =>
      row(
        name,
        attributeLabels[name],
        players.map((p) => shownAttribute(context, p, name)),
        "high",
      ),
    ),
  });
  const sections: CompareSection[] = [
    { title: "Profile", rows: profile },
    attributeSection("Technical", technicalAttributes),
    attributeSection("Mental", mentalAttributes),
    attributeSection("Physical", physicalAttributes),
    attributeSection("Goalkeeping", goalkeepingAttributes),
  ];
  if (full) {
    sections.push({
      title: "Hidden",
      rows: hiddenAttributeNames.map((name) =>
        row(
          name,
          attributeLabels[name],
          players.map((p) => {
            // The live source has no value for some hidden attributes and gives 0 for them.
            const value = p.hidden?.[name] || null;
            return value === null
              ? plain("—")
              : { display: String(value), value, band: colourBand(value, "attr") };
          }),
          lowerIsBetterHidden.has(name) ? "low" : "high",
        ),
      ),
    });
  }
  return sections;
}

// --- radar ---

export interface RadarGroup {
  key: string;
  label: string;
  attributes: readonly VisibleAttributeName[];
}

// The seven spokes of the radar, clockwise from the top.
export const radarGroups: readonly RadarGroup[] = [
  { key: "pace", label: "Pace", attributes: ["Pace", "Acceleration"] },
  {
    key: "physical",
    label: "Physical",
    attributes: ["Strength", "Stamina", "NaturalFitness", "Agility", "Balance", "JumpingReach"],
  },
  {
    key: "technique",
    label: "Technique",
    attributes: ["Technique", "FirstTouch", "Dribbling", "Passing", "Crossing"],
  },
  {
    key: "mental",
    label: "Mental",
    attributes: [
      "Decisions",
      "Anticipation",
      "Composure",
      "Concentration",
      "Vision",
      "Teamwork",
      "WorkRate",
      "Determination",
    ],
  },
  {
    key: "defending",
    label: "Defending",
    attributes: ["Tackling", "Marking", "Positioning", "Heading", "Bravery", "Aggression"],
  },
  {
    key: "attacking",
    label: "Attacking",
    attributes: ["Finishing", "OffTheBall", "LongShots", "Flair", "Dribbling", "Composure"],
  },
  {
    key: "goalkeeping",
    label: "Goalkeeping",
    attributes: [
      "Handling",
      "Reflexes",
      "OneOnOnes",
      "AerialReach",
      "CommandOfArea",
      "Kicking",
      "Throwing",
      "Communication",
      "RushingOut",
    ],
  },
];

// A player's average per radar group on the 1 to 20 scale, one decimal. A scouted range counts
// with its middle and an unscouted value not at all; a group with nothing known is null.
export function radarValues(
  player: Player,
  context: Pick<CompareContext, "mode" | "knowledge">,
): (number | null)[] {
  return radarGroups.map((group) => {
    let sum = 0;
    let known = 0;
    for (const name of group.attributes) {
      const knowledge = knowledgeOf(context, player, name);
      if (knowledge === "unknown") continue;
      const value = isAttributeRange(knowledge)
        ? (knowledge.lo + knowledge.hi) / 2
        : player.attributes[name];
      if (typeof value !== "number" || !(value > 0)) continue;
      sum += value;
      known++;
    }
    return known === 0 ? null : roundHalfUpTo(sum / known, 1);
  });
}
