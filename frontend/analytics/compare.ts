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
import { attributeRead, notReadDisplay, notReadNote } from "../data/notRead.ts";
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
  // Said on hover, such as why a value is missing.
  note?: string;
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
  note?: string;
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

// One attribute of a player as the comparison shows it.
export function shownAttribute(
  context: Pick<CompareContext, "mode" | "knowledge">,
  player: Player,
  name: VisibleAttributeName,
): Shown {
  if (!attributeRead(player, name)) return { ...plain(notReadDisplay), note: notReadNote };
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

// The radar's spokes: the attributes that matter for the compared players' positions.
export interface RadarAxes {
  key: string;
  // Whom the axes are chosen for, as the caption says it.
  label: string;
  attributes: readonly VisibleAttributeName[];
}

// Clockwise from the top. Goalkeeping attributes appear only when every player compared is a
// goalkeeper; players of different positions share an all-round set.
// prettier-ignore
export const radarAxesSets: Readonly<Record<string, RadarAxes>> = {
  goalkeeper: { key: "goalkeeper", label: "goalkeepers", attributes: ["Reflexes", "Handling", "OneOnOnes", "AerialReach", "CommandOfArea", "Communication", "Kicking", "Positioning"] },
  centreBack: { key: "centreBack", label: "centre-backs", attributes: ["Heading", "JumpingReach", "Marking", "Tackling", "Positioning", "Pace", "Strength", "Passing"] },
  fullBack: { key: "fullBack", label: "full-backs and wing-backs", attributes: ["Tackling", "Marking", "Positioning", "Crossing", "Dribbling", "Pace", "Stamina", "WorkRate"] },
  defensiveMidfielder: { key: "defensiveMidfielder", label: "defensive midfielders", attributes: ["Tackling", "Positioning", "Anticipation", "Passing", "Decisions", "Teamwork", "WorkRate", "Stamina"] },
  centralMidfielder: { key: "centralMidfielder", label: "central midfielders", attributes: ["Passing", "Vision", "Decisions", "FirstTouch", "Technique", "Tackling", "WorkRate", "Stamina"] },
  wide: { key: "wide", label: "wide players", attributes: ["Crossing", "Dribbling", "Pace", "Acceleration", "Technique", "FirstTouch", "Flair", "Stamina"] },
  attackingMidfielder: { key: "attackingMidfielder", label: "attacking midfielders", attributes: ["Passing", "Vision", "Technique", "Dribbling", "Flair", "FirstTouch", "OffTheBall", "LongShots"] },
  striker: { key: "striker", label: "strikers", attributes: ["Finishing", "OffTheBall", "Composure", "Anticipation", "Heading", "Dribbling", "Pace", "Strength"] },
  allRound: { key: "allRound", label: "players of different positions", attributes: ["Pace", "Strength", "Stamina", "Passing", "Technique", "Decisions", "Tackling", "Finishing"] },
};

// The axes set of one player's best position ("D (C)", "AM (L)", …).
function axesKeyOf(player: Player): string {
  if (player.type === "GK") return "goalkeeper";
  const best = playerBestPosition(player);
  const [band, side] = [best.split(" ")[0], best.includes("(C)") ? "C" : "wide"];
  switch (band) {
    case "GK":
      return "goalkeeper";
    case "D":
      return side === "C" ? "centreBack" : "fullBack";
    case "WB":
      return "fullBack";
    case "DM":
      return "defensiveMidfielder";
    case "M":
      return side === "C" ? "centralMidfielder" : "wide";
    case "AM":
      return side === "C" ? "attackingMidfielder" : "wide";
    case "ST":
      return "striker";
    default:
      return "allRound";
  }
}

export function radarAxes(players: readonly Player[]): RadarAxes {
  const keys = new Set(players.map(axesKeyOf));
  const only = keys.size === 1 ? [...keys][0]! : "allRound";
  return radarAxesSets[only] ?? radarAxesSets.allRound!;
}

// A player's value on each axis, on the 1 to 20 scale: a scouted range counts by its middle; an
// unscouted value, or one not read from the game, is null.
export function radarValues(
  player: Player,
  axes: RadarAxes,
  context: Pick<CompareContext, "mode" | "knowledge">,
): (number | null)[] {
  return axes.attributes.map((name) => {
    if (!attributeRead(player, name)) return null;
    const knowledge = knowledgeOf(context, player, name);
    if (knowledge === "unknown") return null;
    return isAttributeRange(knowledge)
      ? roundHalfUpTo((knowledge.lo + knowledge.hi) / 2, 1)
      : player.attributes[name];
  });
}
