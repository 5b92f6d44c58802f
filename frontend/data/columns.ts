// Columns the user can add to the player table beyond its nine defaults, and the persisted choice
// of them. Added columns are numeric, sortable and coloured by value band; abilities and hidden
// attributes exist only where the mode shows them, and attributes read as the mode shows them.
import {
  attributeDisplay,
  attributeLabels,
  colourBand,
  knowledgeInMode,
  type ColourBand,
  type Mode,
} from "./display.ts";
import {
  hiddenAttributeNames,
  isAttributeRange,
  visibleAttributeNames,
  type HiddenAttributeName,
  type KnowledgeMap,
  type Player,
  type VisibleAttributeName,
} from "./player.ts";
import { abilitiesShown } from "./filters.ts";
import { storedList } from "./userData.ts";

// One table column; the nine defaults share this shape.
export interface ColumnDef {
  key: string;
  label: string;
  // The header's text where the label is too long for a narrow column; the label stays its name.
  short?: string;
  numeric: boolean;
  sortable: boolean;
  cell: (player: Player) => string;
  sortVal: (player: Player) => number | string;
  // The value band the cell is drawn in; null for a value without a number.
  band?: (player: Player) => ColourBand | null;
  // The cell as a spreadsheet should receive it: a number stays a number, null is an empty cell.
  csv?: (player: Player) => number | string | null;
}

// What added columns need to know to show a player as the current mode allows.
export interface ColumnContext {
  mode: Mode;
  // The knowledge map of a player, or null when the current source has none for him.
  knowledge: (uid: number) => KnowledgeMap | null;
  // Rates players for the user's roles; their "Fit:" columns show only where it is given.
  roleFits?: RoleFitsForColumns;
}

// What a "Fit:" column needs of a role-fit provider.
export interface RoleFitsForColumns {
  readonly userRoles?: readonly { readonly id: string; readonly name: string }[];
  roleFit(player: Player, roleId: string): { readonly pct: number };
}

export type ExtraColumnKey =
  | "ca"
  | "pa"
  | "height"
  | "repWorld"
  | "repHome"
  | "repCurrent"
  | VisibleAttributeName
  | HiddenAttributeName
  | RoleColumnKey;

// A user role's "Fit: {name}" column, chosen by the role's id.
export type RoleColumnKey = `fit:user:${string}`;

export function roleColumnKey(roleId: string): RoleColumnKey {
  return `fit:${roleId}` as RoleColumnKey;
}

function isRoleColumnKey(key: string): key is RoleColumnKey {
  return /^fit:user:[a-z0-9-]+$/.test(key);
}

const abilityKeys = ["ca", "pa"] as const;
const profileKeys = ["height", "repWorld", "repHome", "repCurrent"] as const;
const hiddenKeys = new Set<string>(hiddenAttributeNames);

const allExtraKeys: readonly ExtraColumnKey[] = [
  ...abilityKeys,
  ...profileKeys,
  ...visibleAttributeNames,
  ...hiddenAttributeNames,
];
const extraKeySet = new Set<string>(allExtraKeys);

export function isExtraColumnKey(key: unknown): key is ExtraColumnKey {
  return typeof key === "string" && (extraKeySet.has(key) || isRoleColumnKey(key));
}

// The columns a mode can show, in the picker's order.
export function availableExtraColumns(mode: Mode): ExtraColumnKey[] {
  const full = abilitiesShown(mode);
  return allExtraKeys.filter(
    (key) => full || !(key === "ca" || key === "pa" || hiddenKeys.has(key)),
  );
}

// The chosen columns this mode can show, in the order they were chosen; the others stay chosen
// for when the mode changes back.
export function shownExtraColumns(chosen: readonly string[], mode: Mode): ExtraColumnKey[] {
  const available = new Set<string>(availableExtraColumns(mode));
  return chosen.filter((key): key is ExtraColumnKey => available.has(key));
}

export function extraColumnLabel(key: ExtraColumnKey): string {
  // A role column is labelled by its role's name where the role is known (roleColumnLabel).
  if (isRoleColumnKey(key)) return key;
  switch (key) {
    case "ca":
      return "CA";
    case "pa":
      return "PA";
    case "height":
      return "Height";
    case "repWorld":
      return "World rep.";
    case "repHome":
      return "Home rep.";
    case "repCurrent":
      return "Current rep.";
    default:
      return attributeLabels[key];
  }
}

// Headers of added columns: three or four letters, the full label as their tooltip.
const shortLabels: Readonly<Record<Exclude<ExtraColumnKey, RoleColumnKey>, string>> = {
  ca: "CA",
  pa: "PA",
  height: "Hgt",
  repWorld: "W.Rep",
  repHome: "H.Rep",
  repCurrent: "C.Rep",
  Corners: "Cor",
  Crossing: "Cro",
  Dribbling: "Dri",
  Finishing: "Fin",
  FirstTouch: "Fir",
  FreeKicks: "Fre",
  Heading: "Hea",
  LongShots: "Lon",
  LongThrows: "L Th",
  Marking: "Mar",
  Passing: "Pas",
  PenaltyTaking: "Pen",
  Tackling: "Tck",
  Technique: "Tec",
  AerialReach: "Aer",
  CommandOfArea: "Cmd",
  Communication: "Com",
  Handling: "Han",
  Kicking: "Kic",
  OneOnOnes: "1v1",
  Reflexes: "Ref",
  RushingOut: "TRO",
  Throwing: "Thr",
  TendencyToPunch: "Pun",
  Eccentricity: "Ecc",
  Aggression: "Agg",
  Anticipation: "Ant",
  Bravery: "Bra",
  Composure: "Cmp",
  Concentration: "Cnt",
  Decisions: "Dec",
  Determination: "Det",
  Flair: "Fla",
  Leadership: "Ldr",
  OffTheBall: "OtB",
  Positioning: "Pos",
  Teamwork: "Tea",
  Vision: "Vis",
  WorkRate: "Wor",
  Acceleration: "Acc",
  Agility: "Agi",
  Balance: "Bal",
  JumpingReach: "Jum",
  NaturalFitness: "Nat",
  Pace: "Pac",
  Stamina: "Sta",
  Strength: "Str",
  Professionalism: "Prof",
  Ambition: "Amb",
  Loyalty: "Loy",
  Pressure: "Pres",
  Temperament: "Temp",
  Sportsmanship: "Spor",
  Adaptability: "Adap",
  Controversy: "Cont",
  Consistency: "Cons",
  ImportantMatches: "Imp M",
  Dirtiness: "Dirt",
  InjuryProneness: "Inj",
  Versatility: "Vers",
};

export const extraColumnShort = (key: Exclude<ExtraColumnKey, RoleColumnKey>): string =>
  shortLabels[key];

// Reputations run to 10,000; drawn in the same four bands as attributes.
const reputationScale = 10_000;

function numberColumn(
  key: Exclude<ExtraColumnKey, RoleColumnKey>,
  read: (player: Player) => number | null | undefined,
  band: (value: number) => ColourBand | null,
): ColumnDef {
  const value = (player: Player) => {
    const number = read(player);
    return typeof number === "number" && Number.isFinite(number) ? number : null;
  };
  return {
    key,
    label: extraColumnLabel(key),
    short: extraColumnShort(key),
    numeric: true,
    sortable: true,
    cell: (player) => {
      const number = value(player);
      return number === null ? "—" : String(number);
    },
    // Missing values sort first ascending, as a missing value or wage does.
    sortVal: (player) => value(player) ?? -1,
    band: (player) => {
      const number = value(player);
      return number === null ? null : band(number);
    },
    csv: value,
  };
}

function scoutedAttributeColumn(name: VisibleAttributeName, context: ColumnContext): ColumnDef {
  const shown = (player: Player) => {
    const knowledge = knowledgeInMode(
      context.mode,
      context.mode === "scout" ? context.knowledge(player.uid) : null,
      name,
    );
    return {
      knowledge,
      display: attributeDisplay(player.attributes[name], knowledge, context.mode),
    };
  };
  return {
    key: name,
    label: extraColumnLabel(name),
    short: extraColumnShort(name),
    numeric: true,
    sortable: true,
    cell: (player) => shown(player).display.display,
    // A scouted range sorts by its middle; an unscouted value first ascending.
    sortVal: (player) => {
      const { knowledge, display } = shown(player);
      if (display.value !== null) return display.value;
      return isAttributeRange(knowledge) ? (knowledge.lo + knowledge.hi) / 2 : -1;
    },
    band: (player) => {
      const { value } = shown(player).display;
      return value === null ? null : colourBand(value, "attr");
    },
    csv: (player) => {
      const { display } = shown(player);
      return display.value ?? (display.display === "-" ? null : display.display);
    },
  };
}

export function roleColumnLabel(roleName: string): string {
  return `Fit: ${roleName}`;
}

// A player's fit for one user role, as a percentage with one decimal.
function roleFitColumn(
  role: { readonly id: string; readonly name: string },
  fits: RoleFitsForColumns,
): ColumnDef {
  const pct = (player: Player) => fits.roleFit(player, role.id).pct;
  return {
    key: roleColumnKey(role.id),
    label: roleColumnLabel(role.name),
    numeric: true,
    sortable: true,
    cell: (player) => `${pct(player).toFixed(1)}%`,
    sortVal: pct,
    band: (player) => colourBand(pct(player), "pct"),
    csv: pct,
  };
}

export function extraColumn(key: ExtraColumnKey, context: ColumnContext): ColumnDef {
  const attrBand = (value: number) => colourBand(value, "attr");
  switch (key) {
    case "ca":
      return numberColumn(
        key,
        (p) => p.ca,
        (v) => colourBand(v, "ability"),
      );
    case "pa":
      return numberColumn(
        key,
        (p) => p.pa,
        (v) => colourBand(v, "ability"),
      );
    case "height":
      return numberColumn(
        key,
        (p) => p.height,
        () => null,
      );
    case "repWorld":
    case "repHome":
    case "repCurrent": {
      const field = ({ repWorld: "world", repHome: "home", repCurrent: "current" } as const)[key];
      return numberColumn(
        key,
        (p) => p.reputation?.[field],
        (v) => colourBand((v * 20) / reputationScale, "attr"),
      );
    }
    default:
      if (hiddenKeys.has(key)) {
        // The live source has no value for some hidden attributes and gives 0 for them.
        const name = key as HiddenAttributeName;
        return numberColumn(name, (p) => p.hidden?.[name] || null, attrBand);
      }
      // Outside Scout mode every value is shown as it is, which long lists can read directly.
      if (context.mode !== "scout") {
        const name = key as VisibleAttributeName;
        return numberColumn(name, (p) => p.attributes[name], attrBand);
      }
      return scoutedAttributeColumn(key as VisibleAttributeName, context);
  }
}

// The defaults not hidden first, then the chosen columns the mode can show.
export function tableColumns(
  defaults: readonly ColumnDef[],
  chosen: readonly string[],
  context: ColumnContext,
  hidden: readonly string[] = [],
): ColumnDef[] {
  const roles = new Map(context.roleFits?.userRoles?.map((role) => [roleColumnKey(role.id), role]));
  const shown = new Set<string>(shownExtraColumns(chosen, context.mode));
  return [
    ...defaults.filter((column) => !hidden.includes(column.key)),
    ...chosen.flatMap((key): ColumnDef[] => {
      const role = roles.get(key as RoleColumnKey);
      if (role) return [roleFitColumn(role, context.roleFits!)];
      return shown.has(key) ? [extraColumn(key as ExtraColumnKey, context)] : [];
    }),
  ];
}

// --- the persisted choice ---

export const columnsStorageKey = "quorvane.tableColumns";

// The chosen keys; unknown keys and repeats in storage are dropped, anything unreadable is the
// defaults (no added column).
const stored = storedList(columnsStorageKey, 1, isExtraColumnKey);
export const loadColumnChoice = stored.load;
export const saveColumnChoice = stored.save;

// The defaults the user has hidden. Name is never among them: it is what tells the rows apart.
export const hideableDefaults = [
  "age",
  "positions",
  "foot",
  "value",
  "wage",
  "contract",
  "best",
  "status",
] as const;
export type HideableColumnKey = (typeof hideableDefaults)[number];

const hideable = new Set<string>(hideableDefaults);
export const isHideableColumnKey = (key: unknown): key is HideableColumnKey =>
  typeof key === "string" && hideable.has(key);

export const hiddenColumnsStorageKey = "quorvane.hiddenColumns";
const storedHidden = storedList(hiddenColumnsStorageKey, 1, isHideableColumnKey);
export const loadHiddenColumns = storedHidden.load;
export const saveHiddenColumns = storedHidden.save;
