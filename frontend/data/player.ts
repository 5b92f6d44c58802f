// The one representation of a footballer that every view, filter, rating and export works on,
// and the conversion of the back end's wire record into it.

export const visibleAttributeNames = [
  "Corners",
  "Crossing",
  "Dribbling",
  "Finishing",
  "FirstTouch",
  "FreeKicks",
  "Heading",
  "LongShots",
  "LongThrows",
  "Marking",
  "Passing",
  "PenaltyTaking",
  "Tackling",
  "Technique",
  "AerialReach",
  "CommandOfArea",
  "Communication",
  "Handling",
  "Kicking",
  "OneOnOnes",
  "Reflexes",
  "RushingOut",
  "Throwing",
  "TendencyToPunch",
  "Eccentricity",
  "Aggression",
  "Anticipation",
  "Bravery",
  "Composure",
  "Concentration",
  "Decisions",
  "Determination",
  "Flair",
  "Leadership",
  "OffTheBall",
  "Positioning",
  "Teamwork",
  "Vision",
  "WorkRate",
  "Acceleration",
  "Agility",
  "Balance",
  "JumpingReach",
  "NaturalFitness",
  "Pace",
  "Stamina",
  "Strength",
] as const;

export type VisibleAttributeName = (typeof visibleAttributeNames)[number];

export const hiddenAttributeNames = [
  "Professionalism",
  "Ambition",
  "Loyalty",
  "Pressure",
  "Temperament",
  "Sportsmanship",
  "Adaptability",
  "Controversy",
  "Consistency",
  "ImportantMatches",
  "Dirtiness",
  "InjuryProneness",
  "Versatility",
] as const;

export type HiddenAttributeName = (typeof hiddenAttributeNames)[number];

export type AttributeName = VisibleAttributeName | HiddenAttributeName;

// The 24 position codes, grouped by band from the goalkeeper forwards.
// prettier-ignore
export const positionCodes = [
  "GK",
  "DL", "DCL", "DC", "DCR", "DR",
  "WBL", "WBR",
  "DMCL", "DMC", "DMCR",
  "ML", "MCL", "MC", "MCR", "MR",
  "AML", "AMCL", "AMC", "AMCR", "AMR",
  "STCL", "STC", "STCR",
] as const;

export type PositionCode = (typeof positionCodes)[number];

export type PlayerType = "GK" | "OUTFIELD" | "BOTH";
export type LoanStatus = "in" | "out";
export type LeagueTier = string | number;

export interface Foot {
  readonly left: number;
  readonly right: number;
}

export interface Reputation {
  readonly world: number;
  readonly home: number;
  readonly current: number;
}

export type AttributeValues = Readonly<Record<VisibleAttributeName, number>>;
export type HiddenValues = Readonly<Record<HiddenAttributeName, number>>;
// An absent code means familiarity 0.
export type PositionFamiliarity = Readonly<Partial<Record<PositionCode, number>>>;

// Players are plain values: built once, never changed afterwards. Optional fields may be absent;
// every reader treats an absent field like null.
export interface Player {
  readonly uid: number;
  readonly index: number;
  readonly name: string;
  readonly age: number;
  readonly squadNumber: number | null;
  readonly club: string | null;
  readonly nationality: string;
  readonly secondNationalities: readonly string[];
  readonly declaredNation?: string | null;
  readonly caps?: number | null;
  readonly parentClub?: string | null;
  readonly type: PlayerType;
  readonly foot: Foot;
  readonly ca: number;
  readonly pa: number;
  readonly attributes: AttributeValues;
  readonly hidden: HiddenValues;
  readonly traits: readonly string[];
  readonly positionFamiliarity: PositionFamiliarity;
  readonly value: number | null;
  readonly wage: number | null;
  readonly contractExpiry: string | null;
  readonly loanStatus: LoanStatus | null;
  readonly stats: null;
  readonly height?: number | null;
  readonly reputation?: Reputation;
  readonly leagueTier?: LeagueTier | null;
}

export interface AttributeRange {
  readonly lo: number;
  readonly hi: number;
}

// "unknown": not scouted, not to be shown in scout mode; "exact": the value is known;
// a range: the true value lies within lo..hi.
export type AttributeKnowledge = "unknown" | "exact" | AttributeRange;

export type KnowledgeMap = Readonly<Record<VisibleAttributeName, AttributeKnowledge>>;

// "faithful": ranges as the game shows them; "approx": ranges derived from true attributes.
export type RangeProvenance = "faithful" | "approx";

export interface PlayerSource {
  // The source's players in source order.
  getPlayers(): Player[];
  // Throws when the source holds no player with this uid.
  getKnowledge(uid: number): KnowledgeMap;
  rangeProvenance(): RangeProvenance;
}

export function isAttributeRange(knowledge: AttributeKnowledge): knowledge is AttributeRange {
  return typeof knowledge === "object" && knowledge !== null;
}

// One player as the back end sends it (keys in wire order). The optional markers say what the
// conversion tolerates being absent, not what the back end omits.
export interface PlayerRecord {
  index: number;
  uid: number;
  attrs?: Readonly<Record<string, number>> | null;
  positions?: readonly number[] | null;
  ca: number;
  pa?: number | null;
  name?: string | null;
  value?: number | null;
  height?: number | null;
  rep_world: number;
  rep_home: number;
  rep_current: number;
  birth_year?: number;
  birth_month?: number;
  age: number;
  foot_left: number;
  foot_right: number;
  hidden?: Readonly<Record<string, number>> | null;
}

// The order in which the back end lists familiarity numbers. It is the game's own order, not the
// band order used for display.
// prettier-ignore
export const recordPositionOrder: readonly PositionCode[] = [
  "GK", "DCL", "DC", "DCR", "DL", "DR", "WBL", "WBR", "DMCL", "DMC", "DMCR", "MCL", "STC", "STCL", "STCR",
];

// Hidden attributes the back end can read, under its lower-case keys; the rest stay 0.
export const hiddenRecordKeys: Readonly<Partial<Record<HiddenAttributeName, string>>> = {
  Professionalism: "professionalism",
  Ambition: "ambition",
  Loyalty: "loyalty",
  Pressure: "pressure",
  Temperament: "temperament",
  Sportsmanship: "sportsmanship",
  Adaptability: "adaptability",
  Controversy: "controversy",
};

// A player's maps from `values`, in the order of visibleAttributeNames (hiddenAttributeNames)
// from `at` on. Written out key by key, in the lists' own order, so the engine makes every map
// with one shape in one step: many times faster than adding the keys one by one.
export function attributeValuesAt(values: ArrayLike<number>, at: number): AttributeValues {
  return {
    Corners: values[at]!,
    Crossing: values[at + 1]!,
    Dribbling: values[at + 2]!,
    Finishing: values[at + 3]!,
    FirstTouch: values[at + 4]!,
    FreeKicks: values[at + 5]!,
    Heading: values[at + 6]!,
    LongShots: values[at + 7]!,
    LongThrows: values[at + 8]!,
    Marking: values[at + 9]!,
    Passing: values[at + 10]!,
    PenaltyTaking: values[at + 11]!,
    Tackling: values[at + 12]!,
    Technique: values[at + 13]!,
    AerialReach: values[at + 14]!,
    CommandOfArea: values[at + 15]!,
    Communication: values[at + 16]!,
    Handling: values[at + 17]!,
    Kicking: values[at + 18]!,
    OneOnOnes: values[at + 19]!,
    Reflexes: values[at + 20]!,
    RushingOut: values[at + 21]!,
    Throwing: values[at + 22]!,
    TendencyToPunch: values[at + 23]!,
    Eccentricity: values[at + 24]!,
    Aggression: values[at + 25]!,
    Anticipation: values[at + 26]!,
    Bravery: values[at + 27]!,
    Composure: values[at + 28]!,
    Concentration: values[at + 29]!,
    Decisions: values[at + 30]!,
    Determination: values[at + 31]!,
    Flair: values[at + 32]!,
    Leadership: values[at + 33]!,
    OffTheBall: values[at + 34]!,
    Positioning: values[at + 35]!,
    Teamwork: values[at + 36]!,
    Vision: values[at + 37]!,
    WorkRate: values[at + 38]!,
    Acceleration: values[at + 39]!,
    Agility: values[at + 40]!,
    Balance: values[at + 41]!,
    JumpingReach: values[at + 42]!,
    NaturalFitness: values[at + 43]!,
    Pace: values[at + 44]!,
    Stamina: values[at + 45]!,
    Strength: values[at + 46]!,
  };
}

export function hiddenValuesAt(values: ArrayLike<number>, at: number): HiddenValues {
  return {
    Professionalism: values[at]!,
    Ambition: values[at + 1]!,
    Loyalty: values[at + 2]!,
    Pressure: values[at + 3]!,
    Temperament: values[at + 4]!,
    Sportsmanship: values[at + 5]!,
    Adaptability: values[at + 6]!,
    Controversy: values[at + 7]!,
    Consistency: values[at + 8]!,
    ImportantMatches: values[at + 9]!,
    Dirtiness: values[at + 10]!,
    InjuryProneness: values[at + 11]!,
    Versatility: values[at + 12]!,
  };
}

const noValues: Readonly<Record<string, unknown>> = {};

export function normalizePlayerRecord(record: PlayerRecord): Player {
  // None of the names is a property every object inherits, so plain lookups are safe here.
  const attrs: Readonly<Record<string, unknown>> = record.attrs ?? noValues;
  const values = scratchValues;
  for (let i = 0; i < visibleAttributeNames.length; i++) {
    const value = attrs[visibleAttributeNames[i]!];
    values[i] = typeof value === "number" ? value : 0;
  }
  const attributes = attributeValuesAt(values, 0);

  const hiddenValues: Readonly<Record<string, unknown>> = record.hidden ?? noValues;
  for (let i = 0; i < hiddenAttributeNames.length; i++) {
    const key = hiddenRecordKeys[hiddenAttributeNames[i]!];
    const value = key === undefined ? undefined : hiddenValues[key];
    values[i] = typeof value === "number" ? value : 0;
  }
  const hidden = hiddenValuesAt(values, 0);

  const positions = Array.isArray(record.positions) ? (record.positions as readonly number[]) : [];
  const positionFamiliarity: Partial<Record<PositionCode, number>> = {};
  const stored = Math.min(positions.length, recordPositionOrder.length);
  for (let i = 0; i < stored; i++) {
    const familiarity = positions[i]!;
    if (familiarity > 0) positionFamiliarity[recordPositionOrder[i]!] = familiarity;
  }
  // Every element takes part in choosing the type, even past the stored ones; the earliest
  // maximum wins, so an empty or all-zero list counts as a goalkeeper.
  let best = 0;
  for (let i = 1; i < positions.length; i++) if (positions[i]! > positions[best]!) best = i;

  return assemblePlayer(
    record,
    record.name,
    best === 0 ? "GK" : "OUTFIELD",
    attributes,
    hidden,
    positionFamiliarity,
  );
}

// One record's attribute values at a time, in list order, before they become its maps.
const scratchValues: number[] = visibleAttributeNames.map(() => 0);

// The record's plain numbers, under the wire's names.
export type RecordNumbers = Pick<
  PlayerRecord,
  | "uid"
  | "index"
  | "age"
  | "foot_left"
  | "foot_right"
  | "ca"
  | "pa"
  | "value"
  | "height"
  | "rep_world"
  | "rep_home"
  | "rep_current"
>;

// A Player from a record's parts, whichever form the record crossed in: the one place that
// decides what a missing name, potential, value or height becomes.
export function assemblePlayer(
  numbers: RecordNumbers,
  name: string | null | undefined,
  type: PlayerType,
  attributes: AttributeValues,
  hidden: HiddenValues,
  positionFamiliarity: PositionFamiliarity,
): Player {
  return playerOf(
    numbers.uid,
    numbers.index,
    name,
    numbers.age,
    type,
    numbers.foot_left,
    numbers.foot_right,
    numbers.ca,
    numbers.pa,
    attributes,
    hidden,
    positionFamiliarity,
    numbers.value,
    numbers.height,
    numbers.rep_world,
    numbers.rep_home,
    numbers.rep_current,
  );
}

// assemblePlayer with the numbers handed over one by one, for a decoder that holds them in
// columns rather than in a record.
export function playerOf(
  uid: number,
  index: number,
  name: string | null | undefined,
  age: number,
  type: PlayerType,
  footLeft: number,
  footRight: number,
  ca: number,
  pa: number | null | undefined,
  attributes: AttributeValues,
  hidden: HiddenValues,
  positionFamiliarity: PositionFamiliarity,
  value: number | null | undefined,
  height: number | null | undefined,
  repWorld: number,
  repHome: number,
  repCurrent: number,
): Player {
  return {
    uid,
    index,
    name: name ?? `#${uid}`,
    age,
    squadNumber: null,
    club: null,
    nationality: "Unknown",
    secondNationalities: [],
    type,
    foot: { left: footLeft, right: footRight },
    ca,
    pa: typeof pa === "number" && pa >= 1 && pa <= 200 ? pa : ca,
    attributes,
    hidden,
    traits: [],
    positionFamiliarity,
    value: typeof value === "number" && value > 0 ? value : null,
    wage: null,
    contractExpiry: null,
    loanStatus: null,
    stats: null,
    height: typeof height === "number" && height > 0 ? height : null,
    reputation: { world: repWorld, home: repHome, current: repCurrent },
  };
}

// Every attribute known exactly: what the live source knows. Shared, since it never changes.
export const exactKnowledge: KnowledgeMap = Object.freeze(
  Object.fromEntries(visibleAttributeNames.map((name) => [name, "exact"])) as Record<
    VisibleAttributeName,
    AttributeKnowledge
  >,
);
