import type { Player } from "../data/player";
import { roundHalfUpTo } from "./numbers";
import { RoleFitProvider, bestFitOfPhase, type RoleFitService } from "./roleFit";
import { fitTableOf } from "./fitTable";
import { drain } from "../data/steps";

export interface ValuationConfig {
  readonly wAbility: number;
  readonly wProduction: number;
  readonly lambda: number;
  readonly costFloor: number;
  readonly peakAge: number;
  readonly youthBonus: number;
  readonly minAge: number;
  readonly agePenaltyPerYear: number;
  readonly bargainScoreThreshold: number;
  readonly bargainCostThreshold: number;
  readonly overpricedScoreThreshold: number;
  readonly overpricedCostThreshold: number;
}

export const ValuationConfig: ValuationConfig = Object.freeze({
  wAbility: 1,
  // Match production is not read from the game yet; the term stays in the formula at weight 0.
  wProduction: 0,
  lambda: 0.5,
  costFloor: 10_000,
  peakAge: 27,
  youthBonus: 1.3,
  minAge: 16,
  agePenaltyPerYear: 0.04,
  bargainScoreThreshold: 70,
  bargainCostThreshold: 5_000_000,
  overpricedScoreThreshold: 35,
  overpricedCostThreshold: 10_000_000,
});

export interface BadgeConfig {
  readonly bargainScoreThreshold: number;
  readonly bargainCostThreshold: number;
  readonly overpricedScoreThreshold: number;
  readonly overpricedCostThreshold: number;
  readonly highPotentialPaThreshold: number;
  readonly highPotentialMaxAge: number;
  readonly highPotentialCostCeiling: number;
  readonly contractExpiringMonths: number;
}

export const BadgeConfig: BadgeConfig = Object.freeze({
  bargainScoreThreshold: ValuationConfig.bargainScoreThreshold,
  bargainCostThreshold: ValuationConfig.bargainCostThreshold,
  overpricedScoreThreshold: ValuationConfig.overpricedScoreThreshold,
  overpricedCostThreshold: ValuationConfig.overpricedCostThreshold,
  highPotentialPaThreshold: 150,
  highPotentialMaxAge: 23,
  highPotentialCostCeiling: 8_000_000,
  contractExpiringMonths: 12,
});

export type QualitySource = "role-fit" | "ca-percentile";

export interface BreakdownRow {
  readonly label: string;
  readonly value: string | number;
}

export interface ValueScoreResult {
  score: number | null;
  raw: number | null;
  quality: number;
  costAdj: number | null;
  ageFactor: number;
  qAbility: number;
  qAbilitySource: QualitySource;
  dataComplete: boolean;
  breakdown: BreakdownRow[];
}

export interface Badge {
  id: string;
  label: string;
  why: string;
  tone: "good" | "bad" | "info";
}

export interface BadgeResult {
  badges: Badge[];
  lockedBadges: string[];
}

export interface CostPerUnit {
  perCaPoint: number | null;
  perPaHeadroom: number | null;
}

const WEEK_MS = 604_800_000;
// A month of 30.44 days.
const MONTH_MS = 2_630_016_000;
const DATA_PENDING = "null — data pending";

// ---------------------------------------------------------------------------------------------
// Age and contract time

export function computeAgeFactor(age: number, settings: ValuationConfig = ValuationConfig): number {
  const { peakAge, minAge, youthBonus, agePenaltyPerYear } = settings;
  if (age <= peakAge) {
    // Not capped at 1: an age below minAge earns more than the youth bonus.
    const n = Math.max(0, (peakAge - age) / Math.max(1, peakAge - minAge));
    return 1 + (youthBonus - 1) * n;
  }
  return Math.max(0.01, 1 - agePenaltyPerYear * (age - peakAge));
}

// A year-month-day text; a time of day after it is ignored, since only the day counts.
const DATE_TEXT = /^(\d{4})-(\d{2})-(\d{2})(?:$|[T ])/;

// Players share a few hundred expiry days: each text is read once.
const endTimes = new Map<string, number | null>();
const END_TIMES_KEPT = 10_000;

/** Midnight UTC at the start of a year-month-day text, or null when it names no real day. */
function contractEndTime(expiry: string | null | undefined): number | null {
  if (typeof expiry !== "string") return null;
  let time = endTimes.get(expiry);
  if (time === undefined) {
    if (endTimes.size >= END_TIMES_KEPT) endTimes.clear();
    time = readEndTime(expiry);
    endTimes.set(expiry, time);
  }
  return time;
}

function readEndTime(expiry: string): number | null {
  const match = DATE_TEXT.exec(expiry.trim());
  if (!match) return null;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const time = Date.UTC(year, month - 1, day);
  const check = new Date(time);
  const realDay =
    check.getUTCFullYear() === year &&
    check.getUTCMonth() === month - 1 &&
    check.getUTCDate() === day;
  return realDay ? time : null;
}

export function contractWeeksRemaining(
  expiry: string | null | undefined,
  now: number = Date.now(),
): number {
  const end = contractEndTime(expiry);
  if (end === null) return 0;
  return Math.max(0, (end - now) / WEEK_MS);
}

export function contractMonthsRemaining(
  expiry: string | null | undefined,
  now: number = Date.now(),
): number | null {
  const end = contractEndTime(expiry);
  return end === null ? null : (end - now) / MONTH_MS;
}

// ---------------------------------------------------------------------------------------------
// Percentiles

export function percentileRank(x: number, values: readonly number[]): number {
  if (values.length === 0) return 0.5;
  let below = 0;
  for (const v of values) if (v < x) below++;
  return below / values.length;
}

export function caPercentile(ca: number, players: readonly Player[]): number {
  return percentileRank(
    ca,
    players.map((p) => p.ca),
  );
}

/** Ascending numbers without NaN (which is never below anything), searched by bisection. */
class SortedValues {
  readonly #sorted: Float64Array;
  readonly #count: number;

  constructor(values: ArrayLike<number>) {
    this.#count = values.length;
    this.#sorted = Float64Array.from(values)
      .filter((v) => !Number.isNaN(v))
      .sort();
  }

  /** The same figure as percentileRank over the original values. */
  rankOf(x: number): number {
    if (this.#count === 0) return 0.5;
    let lo = 0;
    let hi = this.#sorted.length;
    while (lo < hi) {
      const mid = (lo + hi) >>> 1;
      if (this.#sorted[mid]! < x) lo = mid + 1;
      else hi = mid;
    }
    return lo / this.#count;
  }
}

// ---------------------------------------------------------------------------------------------
// Value score

function hasAmount(amount: number | null | undefined): amount is number {
  return amount !== null && amount !== undefined;
}

function isComplete(player: Player): boolean {
  return hasAmount(player.value) && hasAmount(player.wage);
}

interface Quality {
  qAbility: number;
  qAbilitySource: QualitySource;
  quality: number;
  ageFactor: number;
}

interface Cost {
  weeks: number;
  costAdj: number;
  raw: number;
}

function qualityOf(
  player: Player,
  caRank: (ca: number) => number,
  provider: RoleFitService,
  settings: ValuationConfig,
): Quality {
  let best: number | undefined;
  try {
    const table = fitTableOf(provider);
    best = table ? table.bestFamiliar(player, "IP") : bestFitOfPhase(player, "IP", provider)?.pct;
  } catch {
    best = undefined;
  }
  const fromFit = best !== undefined && best > 0;
  const qAbility = fromFit ? best! / 100 : caRank(player.ca);
  return {
    qAbility,
    qAbilitySource: fromFit ? "role-fit" : "ca-percentile",
    quality: settings.wAbility * qAbility + settings.wProduction * 0,
    ageFactor: computeAgeFactor(player.age, settings),
  };
}

/** Only for players with both a value and a wage. */
function costOf(player: Player, q: Quality, settings: ValuationConfig, now: number): Cost {
  const weeks = contractWeeksRemaining(player.contractExpiry, now);
  const costAdj = Math.max(
    settings.costFloor,
    (player.value as number) + settings.lambda * (player.wage as number) * weeks,
  );
  return { weeks, costAdj, raw: (q.quality * q.ageFactor) / costAdj };
}

const PREPARE_STEP = 500;

/**
 * Everything a peer group contributes to a score, computed once: each complete peer's raw value
 * by the same function that scores a player, sorted for ranking by bisection, and the group's
 * abilities for the CA percentile. A board or export scores all its players against one of these.
 */
export class ValuePeerGroup {
  readonly size: number;
  readonly now: number;
  readonly #provider: RoleFitService;
  readonly #settings: ValuationConfig;
  readonly #abilities: SortedValues;
  #raws: SortedValues | null = null;
  readonly #group: readonly Player[];
  readonly #known = new Map<Player, { q: Quality; cost: Cost | null }>();

  constructor(
    group: readonly Player[],
    provider: RoleFitService,
    now: number = Date.now(),
    settings: ValuationConfig = ValuationConfig,
  ) {
    this.size = group.length;
    this.now = now;
    this.#provider = provider;
    this.#settings = settings;
    this.#abilities = new SortedValues(group.map((p) => p.ca));
    this.#group = group;
  }

  /**
   * Works out every complete peer's raw value, pausing (yielding) every few hundred peers so a
   * caller can spread the work; the first score finishes whatever is left.
   */
  *prepare(): Generator<void, void> {
    if (this.#raws) return;
    const raws: number[] = [];
    let count = 0;
    for (const peer of this.#group) {
      if (!isComplete(peer)) continue;
      raws.push(this.#parts(peer).cost!.raw);
      if (++count % PREPARE_STEP === 0) yield;
    }
    this.#raws ??= new SortedValues(raws);
  }

  #rawValues(): SortedValues {
    if (!this.#raws) drain(this.prepare());
    return this.#raws!;
  }

  #parts(player: Player): { q: Quality; cost: Cost | null } {
    let parts = this.#known.get(player);
    if (!parts) {
      const q = qualityOf(
        player,
        (ca) => this.#abilities.rankOf(ca),
        this.#provider,
        this.#settings,
      );
      const cost = isComplete(player) ? costOf(player, q, this.#settings, this.now) : null;
      parts = { q, cost };
      this.#known.set(player, parts);
    }
    return parts;
  }

  score(player: Player): ValueScoreResult {
    const { q, cost } = this.#parts(player);
    const qRows: BreakdownRow[] = [
      { label: "Q_ability", value: `${(q.qAbility * 100).toFixed(1)}%` },
      { label: "Q_ability source", value: q.qAbilitySource },
    ];
    const ageRow: BreakdownRow = { label: "AgeFactor", value: q.ageFactor.toFixed(3) };
    if (cost === null) {
      return {
        score: null,
        raw: null,
        quality: q.quality,
        costAdj: null,
        ageFactor: q.ageFactor,
        qAbility: q.qAbility,
        qAbilitySource: q.qAbilitySource,
        dataComplete: false,
        breakdown: [
          ...qRows,
          ageRow,
          { label: "Value", value: player.value ?? DATA_PENDING },
          { label: "Wage", value: player.wage ?? DATA_PENDING },
        ],
      };
    }
    const fraction = this.#rawValues().rankOf(cost.raw);
    const score = roundHalfUpTo(fraction * 100, 1);
    return {
      score,
      raw: cost.raw,
      quality: q.quality,
      costAdj: cost.costAdj,
      ageFactor: q.ageFactor,
      qAbility: q.qAbility,
      qAbilitySource: q.qAbilitySource,
      dataComplete: true,
      breakdown: [
        ...qRows,
        { label: "Quality (w_prod=0)", value: q.quality.toFixed(4) },
        ageRow,
        { label: "Value", value: player.value as number },
        { label: "Wage/wk", value: player.wage as number },
        { label: "Contract weeks remaining", value: Math.round(cost.weeks) },
        { label: "λ (wage capitalisation)", value: this.#settings.lambda },
        { label: "Cost_adj", value: Math.round(cost.costAdj) },
        { label: "ValueRaw (quality×age/cost)", value: cost.raw.toExponential(4) },
        { label: "Peer group size", value: this.size },
        { label: "Percentile rank", value: `${(fraction * 100).toFixed(1)}%` },
        { label: "ValueScore", value: score },
      ],
    };
  }
}

// A board scores every player of one peer-group list with one provider; the group is computed
// for the first of them and kept for as long as that provider and that list live. Lists are
// replaced rather than edited, so the pair names one board: every later score of it sees the
// same instant and the same raw values, however long the user takes.
const peerGroups = new WeakMap<RoleFitService, WeakMap<readonly Player[], ValuePeerGroup>>();

function peerGroupFor(group: readonly Player[], provider: RoleFitService): ValuePeerGroup {
  let byGroup = peerGroups.get(provider);
  if (!byGroup) {
    byGroup = new WeakMap();
    peerGroups.set(provider, byGroup);
  }
  let peers = byGroup.get(group);
  if (!peers) {
    peers = new ValuePeerGroup(group, provider);
    byGroup.set(group, peers);
  }
  return peers;
}

export function computeValueScore(
  player: Player,
  group: readonly Player[],
  provider: RoleFitService = new RoleFitProvider(),
): ValueScoreResult {
  return peerGroupFor(group, provider).score(player);
}

/** The value score of every player of a list within that list, from one peer-group computation. */
export function computeValueScores(
  group: readonly Player[],
  provider: RoleFitService = new RoleFitProvider(),
): ValueScoreResult[] {
  const peers = new ValuePeerGroup(group, provider);
  return group.map((player) => peers.score(player));
}

// ---------------------------------------------------------------------------------------------
// Badges and cost per unit

const LOCKED_BADGES = ["hidden-gem", "sell-high", "buy-low"];

function millions(amount: number): string {
  return (amount / 1_000_000).toFixed(1);
}

export function computeBadges(
  player: Player,
  result: ValueScoreResult,
  settings: BadgeConfig = BadgeConfig,
  now: number = Date.now(),
): BadgeResult {
  const badges: Badge[] = [];
  const { score } = result;
  if (result.dataComplete && score !== null && hasAmount(player.value)) {
    const v = player.value;
    const shown = Math.round(score);
    if (score >= settings.bargainScoreThreshold && v <= settings.bargainCostThreshold) {
      badges.push({
        id: "bargain",
        label: "Bargain",
        why: `Value Score ${shown}/100 (top ${Math.round(100 - score)}th percentile) at transfer value ≤ £${millions(settings.bargainCostThreshold)}M`,
        tone: "good",
      });
    }
    if (score <= settings.overpricedScoreThreshold && v >= settings.overpricedCostThreshold) {
      badges.push({
        id: "overpriced",
        label: "Overpriced",
        why: `Value Score ${shown}/100 (bottom third) but transfer value ≥ £${millions(settings.overpricedCostThreshold)}M — cost exceeds quality`,
        tone: "bad",
      });
    }
  }
  const value = player.value ?? null;
  if (
    player.pa >= settings.highPotentialPaThreshold &&
    player.age <= settings.highPotentialMaxAge &&
    (value === null || value <= settings.highPotentialCostCeiling)
  ) {
    badges.push({
      id: "high-potential",
      label: "High Potential",
      why: [
        `PA ${player.pa}/200`,
        `age ${player.age}`,
        value === null ? "value unknown" : `£${millions(value)}M value`,
      ].join(" · "),
      tone: "good",
    });
  }
  const months = contractMonthsRemaining(player.contractExpiry, now);
  if (months !== null && months >= 0 && months < settings.contractExpiringMonths) {
    const shown = Math.round(months);
    badges.push({
      id: "contract-expiring",
      label: "Contract Expiring",
      why: `${shown} month${shown === 1 ? "" : "s"} remaining on contract (expires ${player.contractExpiry})`,
      tone: "info",
    });
  }
  return { badges, lockedBadges: [...LOCKED_BADGES] };
}

export function costPerUnit(player: Player): CostPerUnit {
  const value = player.value;
  const headroom = player.pa > 0 ? player.pa - player.ca : 0;
  return {
    perCaPoint: hasAmount(value) && player.ca > 0 ? value / player.ca : null,
    perPaHeadroom: hasAmount(value) && headroom > 0 ? value / headroom : null,
  };
}
