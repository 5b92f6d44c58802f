import { visibleAttributeNames, type Player } from "../data/player";
import {
  getRole,
  listStyles,
  rolesForSlot,
  type Phase,
  type RoleDefinition,
  type SlotCode,
  type StyleDefinition,
} from "./catalog";
import { roundHalfUpTo } from "./numbers";

export interface AttributeContribution {
  readonly attr: string;
  readonly value: number;
  readonly weight: number;
  readonly points: number;
}

export interface RoleFit {
  readonly roleId: string;
  readonly name: string;
  readonly slot: SlotCode;
  readonly pct: number;
  readonly stars: number;
  readonly source: string;
  readonly phase: Phase;
  readonly contributions: readonly AttributeContribution[];
}

export interface StyleFit {
  readonly styleId: string;
  readonly name: string;
  readonly pct: number;
  readonly stars: number;
  readonly contributions: readonly AttributeContribution[];
}

/**
 * The two members every consumer of role fits relies on, so that another way of weighting
 * attributes can stand behind them without touching the consumers.
 */
export interface RoleFitService {
  readonly source: string;
  roleFit(player: Player, roleId: string): RoleFit;
}

const KEY_WEIGHT = 5;
const PREFERABLE_WEIGHT = 3;
const OTHER_WEIGHT = 1;
const ATTRIBUTE_MAX = 20;

/** Weights in the fixed attribute order, so a fit is one pass over the player's values. */
function weightVector(heavy: readonly string[], heavyWeight: number, medium: readonly string[]) {
  return visibleAttributeNames.map((name) =>
    heavy.includes(name) ? heavyWeight : medium.includes(name) ? PREFERABLE_WEIGHT : OTHER_WEIGHT,
  );
}

const roleWeights = new Map<string, readonly number[]>();
function weightsOfRole(role: RoleDefinition): readonly number[] {
  let weights = roleWeights.get(role.id);
  if (!weights) {
    weights = weightVector(role.key, KEY_WEIGHT, role.preferable);
    roleWeights.set(role.id, weights);
  }
  return weights;
}

const styleWeights = new Map<string, readonly number[]>();
function weightsOfStyle(style: StyleDefinition): readonly number[] {
  let weights = styleWeights.get(style.id);
  if (!weights) {
    weights = weightVector(style.favouredAttributes, KEY_WEIGHT, []);
    styleWeights.set(style.id, weights);
  }
  return weights;
}

function attributeValue(player: Player, name: string): number {
  return player.attributes?.[name as keyof Player["attributes"]] ?? 0;
}

interface Score {
  pct: number;
  stars: number;
}

function score(player: Player, weights: readonly number[]): Score {
  let total = 0;
  let max = 0;
  for (let i = 0; i < weights.length; i++) {
    total += attributeValue(player, visibleAttributeNames[i]) * weights[i];
    max += ATTRIBUTE_MAX * weights[i];
  }
  const raw = (total / max) * 100;
  // Stars come from the unrounded raw value, never from the rounded percentage.
  return {
    pct: Math.min(100, roundHalfUpTo(raw, 1)),
    stars: Math.min(5, Math.round(raw / 10) / 2),
  };
}

function contributions(player: Player, weights: readonly number[]): AttributeContribution[] {
  const list = visibleAttributeNames.map((attr, i) => {
    const value = attributeValue(player, attr);
    return { attr, value, weight: weights[i], points: value * weights[i] };
  });
  // Array sort is stable, so equal points keep the fixed attribute order.
  return list.sort((a, b) => b.points - a.points);
}

/**
 * A whole save rates hundreds of thousands of player–role pairs; the 47 contributions of each are
 * only wanted for the few fits a view or test looks into, so they are built on first access.
 */
abstract class LazyContributions {
  readonly pct: number;
  readonly stars: number;
  #player: Player | null;
  #weights: readonly number[];
  #contributions: readonly AttributeContribution[] | null = null;

  constructor(player: Player, weights: readonly number[]) {
    const { pct, stars } = score(player, weights);
    this.pct = pct;
    this.stars = stars;
    this.#player = player;
    this.#weights = weights;
  }

  get contributions(): readonly AttributeContribution[] {
    if (this.#contributions === null) {
      this.#contributions = Object.freeze(contributions(this.#player as Player, this.#weights));
      this.#player = null;
    }
    return this.#contributions;
  }
}

class AttributeWeightRoleFit extends LazyContributions implements RoleFit {
  readonly roleId: string;
  readonly name: string;
  readonly slot: SlotCode;
  readonly source = "approx";
  readonly phase: Phase;

  constructor(player: Player, role: RoleDefinition) {
    super(player, weightsOfRole(role));
    this.roleId = role.id;
    this.name = role.name;
    this.slot = role.slot;
    this.phase = role.phase;
  }

  toJSON() {
    const { roleId, name, slot, pct, stars, source, phase, contributions } = this;
    return { roleId, name, slot, pct, stars, source, phase, contributions };
  }
}

class AttributeWeightStyleFit extends LazyContributions implements StyleFit {
  readonly styleId: string;
  readonly name: string;

  constructor(player: Player, style: StyleDefinition) {
    super(player, weightsOfStyle(style));
    this.styleId = style.id;
    this.name = style.name;
  }

  toJSON() {
    const { styleId, name, pct, stars, contributions } = this;
    return { styleId, name, pct, stars, contributions };
  }
}

/**
 * Rates players by the catalog's key and preferable attributes. Fits are cached under
 * "uid:roleId" for the provider's life and never replaced, so a hit returns the same object.
 */
export class RoleFitProvider implements RoleFitService {
  readonly source = "approx";
  readonly cache = new Map<string, RoleFit>();

  roleFit(player: Player, roleId: string): RoleFit {
    const key = `${player.uid}:${roleId}`;
    let fit = this.cache.get(key);
    if (!fit) {
      fit = new AttributeWeightRoleFit(player, getRole(roleId));
      this.cache.set(key, fit);
    }
    return fit;
  }
}

/** Goalkeeping roles (and the GK slot) take players of type GK or BOTH, all others OUTFIELD or BOTH. */
export function eligibleForKind(player: Player, kind: RoleDefinition["type"]): boolean {
  return player.type === "BOTH" || player.type === (kind === "GK" ? "GK" : "OUTFIELD");
}

function compareFits(a: RoleFit, b: RoleFit): number {
  if (a.pct !== b.pct) return b.pct - a.pct;
  if (a.phase !== b.phase) return a.phase === "IP" ? -1 : 1;
  return a.roleId < b.roleId ? -1 : a.roleId > b.roleId ? 1 : 0;
}

export function playerRoleFits(
  player: Player,
  provider: RoleFitService = new RoleFitProvider(),
): RoleFit[] {
  const rated = new Set<string>();
  const fits: RoleFit[] = [];
  for (const [code, familiarity] of Object.entries(player.positionFamiliarity ?? {})) {
    if (!((familiarity ?? 0) > 0)) continue;
    for (const role of rolesForSlot(code)) {
      if (!eligibleForKind(player, role.type) || rated.has(role.id)) continue;
      rated.add(role.id);
      fits.push(provider.roleFit(player, role.id));
    }
  }
  return fits.sort(compareFits);
}

export interface RoleFitsByPhase {
  IP: RoleFit[];
  OOP: RoleFit[];
}

export function roleFitsByPhase(
  player: Player,
  provider: RoleFitService = new RoleFitProvider(),
): RoleFitsByPhase {
  const all = playerRoleFits(player, provider);
  return { IP: all.filter((f) => f.phase === "IP"), OOP: all.filter((f) => f.phase === "OOP") };
}

export function styleFit(player: Player, style: StyleDefinition): StyleFit {
  return new AttributeWeightStyleFit(player, style);
}

export function rankStyleFits(player: Player): StyleFit[] {
  return listStyles()
    .map((style) => styleFit(player, style))
    .sort((a, b) => b.pct - a.pct);
}
