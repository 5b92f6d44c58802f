// What the scatter can put on an axis: a few measures of the player, his best role fit, his
// abilities where the mode shows them and each visible attribute. Every measure is read for a
// whole list at once into a column of numbers, NaN where a player has no value to place.
import { attributeColumn } from "../data/listIndex.ts";
import { attributeLabels, knowledgeInMode, type Mode } from "../data/display.ts";
import { abilitiesShown } from "../data/filters.ts";
import {
  visibleAttributeNames,
  type KnowledgeMap,
  type Player,
  type VisibleAttributeName,
} from "../data/player.ts";
import { positionBand, scanOrder, type PositionBand } from "../data/positions.ts";

// Where a measure's bounds live in the filter panel; null for a measure the panel cannot bound.
export type FilterTarget =
  | { kind: "range"; key: "age" | "value" | "height" | "ca" | "pa" }
  | { kind: "attribute"; name: VisibleAttributeName };

export type MeasureKey =
  "age" | "value" | "height" | "bestFit" | "ca" | "pa" | "paMinusCa" | VisibleAttributeName;

export interface Measure {
  key: MeasureKey;
  label: string;
  // The values come in steps of this size (whole years, pounds, points; tenths of a per cent).
  step: number;
  // Drawn on a logarithmic axis.
  log: boolean;
  target: FilterTarget | null;
}

const ability = (key: "ca" | "pa", label: string): Measure => ({
  key,
  label,
  step: 1,
  log: false,
  target: { kind: "range", key },
});

const leading: readonly Measure[] = [
  { key: "age", label: "Age", step: 1, log: false, target: { kind: "range", key: "age" } },
  { key: "value", label: "Value", step: 1, log: true, target: { kind: "range", key: "value" } },
  { key: "height", label: "Height", step: 1, log: false, target: { kind: "range", key: "height" } },
  { key: "bestFit", label: "Best role fit", step: 0.1, log: false, target: null },
];

const abilities: readonly Measure[] = [
  ability("ca", "CA"),
  ability("pa", "PA"),
  { key: "paMinusCa", label: "PA − CA", step: 1, log: false, target: null },
];

const attributes: readonly Measure[] = visibleAttributeNames.map((name) => ({
  key: name,
  label: attributeLabels[name],
  step: 1,
  log: false,
  target: { kind: "attribute", name },
}));

// The measures a mode offers, in the order the axis selects list them.
export function availableMeasures(mode: Mode): Measure[] {
  return [...leading, ...(abilitiesShown(mode) ? abilities : []), ...attributes];
}

export function measureOf(key: MeasureKey): Measure {
  return [...leading, ...abilities, ...attributes].find((measure) => measure.key === key)!;
}

export interface Axes {
  x: MeasureKey;
  y: MeasureKey;
}

export function defaultAxes(mode: Mode): Axes {
  return { x: "age", y: abilitiesShown(mode) ? "pa" : "bestFit" };
}

// The chosen axes where the mode offers them, its defaults where it does not.
export function axesInMode(chosen: Partial<Axes>, mode: Mode): Axes {
  const offered = new Set<string>(availableMeasures(mode).map((measure) => measure.key));
  const defaults = defaultAxes(mode);
  return {
    x: chosen.x !== undefined && offered.has(chosen.x) ? chosen.x : defaults.x,
    y: chosen.y !== undefined && offered.has(chosen.y) ? chosen.y : defaults.y,
  };
}

export interface ColumnContext {
  mode: Mode;
  // A player's knowledge map, or null when the source has none for him.
  knowledge: (uid: number) => KnowledgeMap | null;
  // The best in-possession role fit's percentage by position in the list, when worked out.
  bestFit: Float64Array | null;
}

function column(players: readonly Player[], read: (player: Player) => unknown): Float64Array {
  const values = new Float64Array(players.length);
  for (let i = 0; i < players.length; i++) {
    const value = read(players[i]!);
    values[i] = typeof value === "number" && Number.isFinite(value) ? value : NaN;
  }
  return values;
}

// The measures that read the player alone, whatever the mode, kept per list: an axis changed back
// or the view opened again reads them from here.
const plainColumns = new WeakMap<readonly Player[], Map<MeasureKey, Float64Array>>();

function plainColumn(
  key: MeasureKey,
  players: readonly Player[],
  read: (player: Player) => number | null,
): Float64Array {
  let kept = plainColumns.get(players);
  if (!kept) plainColumns.set(players, (kept = new Map<MeasureKey, Float64Array>()));
  let values = kept.get(key);
  if (!values) kept.set(key, (values = column(players, read)));
  return values;
}

// One measure of every player in list order. Attributes are 1 to 20: a 0 is a value the game
// did not give. In Scout mode an attribute is placed only where the scouts know it exactly.
export function measureColumn(
  key: MeasureKey,
  players: readonly Player[],
  context: ColumnContext,
): Float64Array {
  switch (key) {
    case "age":
      return plainColumn(key, players, (p) => p.age);
    case "value":
      return plainColumn(key, players, (p) => (p.value !== null && p.value > 0 ? p.value : null));
    case "height":
      return plainColumn(key, players, (p) => (p.height ? p.height : null));
    case "ca":
      return plainColumn(key, players, (p) => p.ca);
    case "pa":
      return plainColumn(key, players, (p) => p.pa);
    case "paMinusCa":
      return plainColumn(key, players, (p) => p.pa - p.ca);
    case "bestFit":
      return context.bestFit ?? new Float64Array(players.length).fill(NaN);
    default: {
      const values = attributeColumn(players, key);
      const placed = new Float64Array(players.length);
      for (let i = 0; i < players.length; i++) {
        const value = values[i]!;
        const known =
          context.mode !== "scout" ||
          knowledgeInMode(context.mode, context.knowledge(players[i]!.uid), key) === "exact";
        placed[i] = known && value >= 1 ? value : NaN;
      }
      return placed;
    }
  }
}

export const positionGroups = ["Goalkeepers", "Defenders", "Midfielders", "Attackers"] as const;
export type PositionGroup = (typeof positionGroups)[number];

// The group of a player's best position by its band: wing-backs defend, defensive midfielders
// belong to the midfield, attacking midfielders and wingers to the attack. 255 for a player
// without a position.
const groupOfBand: Readonly<Record<PositionBand, number>> = {
  GK: 0,
  D: 1,
  WB: 1,
  DM: 2,
  M: 2,
  AM: 3,
  ST: 3,
};

// Each code's place in the order the best position is looked for, and its group.
const scanRank = new Map<string, number>(scanOrder.map((code, i) => [code, i]));
const groupOfRank = Uint8Array.from(scanOrder, (code) => groupOfBand[positionBand[code]]);

// The group of playerBestPosition (the most familiar code, the first in scan order on a tie),
// worked out from the few codes a player has rather than from the text.
function bestGroup(familiarity: Readonly<Record<string, number | null | undefined>>): number {
  let bestRank = -1;
  let bestLevel = 0;
  for (const code in familiarity) {
    const level = familiarity[code] ?? 0;
    if (!(level >= bestLevel) || level <= 0) continue;
    const rank = scanRank.get(code);
    if (rank === undefined) continue;
    if (level > bestLevel || rank < bestRank) {
      bestLevel = level;
      bestRank = rank;
    }
  }
  return bestRank < 0 ? 255 : groupOfRank[bestRank]!;
}

export interface GroupColumn {
  groups: Uint8Array;
  uids: Int32Array;
}

// Lists are never edited: the groups of one are worked out once, however often it is drawn.
const groupColumns = new WeakMap<readonly Player[], GroupColumn>();

// The group of every player in list order, and his uid.
export function groupColumn(players: readonly Player[]): GroupColumn {
  let column = groupColumns.get(players);
  if (column) return column;
  const groups = new Uint8Array(players.length);
  const uids = new Int32Array(players.length);
  for (let i = 0; i < players.length; i++) {
    const player = players[i]!;
    groups[i] = bestGroup(player.positionFamiliarity);
    uids[i] = player.uid;
  }
  groupColumns.set(players, (column = { groups, uids }));
  return column;
}
