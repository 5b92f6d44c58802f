import { visibleAttributeNames, type Player } from "../data/player";
import {
  getRole,
  listRoles,
  listStyles,
  rolesForSlot,
  type Phase,
  type RoleDefinition,
  type SlotCode,
  type StyleDefinition,
} from "./catalog";
import { roundHalfUpTo } from "./numbers";
import { isLegalAt, type UserRoleDefinition } from "./userRoles";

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
  /** The user's own roles, rated beside the catalog's and legal where they say; none if absent. */
  readonly userRoles?: readonly UserRoleDefinition[];
}

const KEY_WEIGHT = 5;
const PREFERABLE_WEIGHT = 3;
const OTHER_WEIGHT = 1;
const ATTRIBUTE_MAX = 20;

// Read once: the hot loops below index it for every attribute of every fit.
const ATTRIBUTE_NAMES: readonly string[] = visibleAttributeNames;

/** A role's or style's weight per attribute, in the fixed attribute order, and their maximum. */
interface Weights {
  readonly byAttribute: readonly number[];
  readonly max: number;
}

const weightsByDefinition = new WeakMap<object, Weights>();
function weightsOf(
  definition: object,
  heavy: readonly string[],
  heavyWeight: number,
  medium: readonly string[],
): Weights {
  let weights = weightsByDefinition.get(definition);
  if (!weights) {
    const byAttribute = ATTRIBUTE_NAMES.map((name) =>
      heavy.includes(name) ? heavyWeight : medium.includes(name) ? PREFERABLE_WEIGHT : OTHER_WEIGHT,
    );
    let max = 0;
    for (const w of byAttribute) max += ATTRIBUTE_MAX * w;
    weights = { byAttribute, max };
    weightsByDefinition.set(definition, weights);
  }
  return weights;
}

const weightsOfRole = (role: RoleDefinition) =>
  weightsOf(role, role.key, KEY_WEIGHT, role.preferable);
const weightsOfStyle = (style: StyleDefinition) =>
  weightsOf(style, style.favouredAttributes, KEY_WEIGHT, []);

function weightsOfUserRole(role: UserRoleDefinition): Weights {
  let weights = weightsByDefinition.get(role);
  if (!weights) {
    let max = 0;
    for (const w of role.weights) max += ATTRIBUTE_MAX * w;
    weights = { byAttribute: role.weights, max };
    weightsByDefinition.set(role, weights);
  }
  return weights;
}

// A player is rated for dozens of roles; his 47 values are looked up by name only once.
const valuesByPlayer = new WeakMap<Player, Float64Array>();
function attributeValues(player: Player): Float64Array {
  let values = valuesByPlayer.get(player);
  if (!values) {
    const attributes = (player.attributes ?? {}) as Readonly<Record<string, number | undefined>>;
    values = new Float64Array(ATTRIBUTE_NAMES.length);
    for (let i = 0; i < values.length; i++) values[i] = attributes[ATTRIBUTE_NAMES[i]!] ?? 0;
    valuesByPlayer.set(player, values);
  }
  return values;
}

interface Score {
  pct: number;
  stars: number;
}

function rawScore(values: ArrayLike<number>, weights: Weights): number {
  const { byAttribute } = weights;
  let total = 0;
  for (let i = 0; i < byAttribute.length; i++) total += values[i]! * byAttribute[i]!;
  return (total / weights.max) * 100;
}

const pctOfRaw = (raw: number) => Math.min(100, roundHalfUpTo(raw, 1));

function score(player: Player, weights: Weights): Score {
  const raw = rawScore(attributeValues(player), weights);
  // Stars come from the unrounded raw value, never from the rounded percentage.
  return { pct: pctOfRaw(raw), stars: Math.min(5, Math.round(raw / 10) / 2) };
}

function contributions(player: Player, weights: Weights): AttributeContribution[] {
  const values = attributeValues(player);
  const list = ATTRIBUTE_NAMES.map((attr, i) => {
    const weight = weights.byAttribute[i]!;
    const value = values[i]!;
    return { attr, value, weight, points: value * weight };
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
  #weights: Weights;
  #contributions: readonly AttributeContribution[] | null = null;

  constructor(player: Player, weights: Weights) {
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

  constructor(player: Player, role: RoleDefinition, weights: Weights) {
    super(player, weights);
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

// Every catalog role has a fixed place, so a player's cached fits sit in one short array.
const CATALOG_IDS: readonly string[] = listRoles().map((role) => role.id);
const ROLE_INDEX: ReadonlyMap<string, number> = new Map(CATALOG_IDS.map((id, i) => [id, i]));

/**
 * The fits a provider has computed, under the text key "uid:roleId". They are held per uid in
 * catalog order, so rating a whole save neither builds nor hashes a key text per lookup.
 */
export class RoleFitCache {
  readonly #byUid = new Map<number, (RoleFit | undefined)[]>();
  #size = 0;
  // Catalog roles first, then the provider's user roles.
  readonly #ids: readonly string[];
  readonly #index: ReadonlyMap<string, number>;

  constructor(userRoleIds: readonly string[] = []) {
    if (userRoleIds.length === 0) {
      this.#ids = CATALOG_IDS;
      this.#index = ROLE_INDEX;
    } else {
      this.#ids = [...CATALOG_IDS, ...userRoleIds];
      this.#index = new Map(this.#ids.map((id, i) => [id, i]));
    }
  }

  get size(): number {
    return this.#size;
  }

  get(key: string): RoleFit | undefined {
    const colon = key.indexOf(":");
    if (colon < 0) return undefined;
    return this.lookup(Number(key.slice(0, colon)), key.slice(colon + 1));
  }

  has(key: string): boolean {
    return this.get(key) !== undefined;
  }

  /** In the order the uids were first rated, each uid's fits in catalog order. */
  *entries(): IterableIterator<[string, RoleFit]> {
    for (const [uid, fits] of this.#byUid) {
      for (let i = 0; i < fits.length; i++) {
        const fit = fits[i];
        if (fit) yield [`${uid}:${this.#ids[i]!}`, fit];
      }
    }
  }

  [Symbol.iterator](): IterableIterator<[string, RoleFit]> {
    return this.entries();
  }

  *keys(): IterableIterator<string> {
    for (const [key] of this.entries()) yield key;
  }

  *values(): IterableIterator<RoleFit> {
    for (const [, fit] of this.entries()) yield fit;
  }

  forEach(visit: (fit: RoleFit, key: string, cache: RoleFitCache) => void): void {
    for (const [key, fit] of this.entries()) visit(fit, key, this);
  }

  lookup(uid: number, roleId: string): RoleFit | undefined {
    const index = this.#index.get(roleId);
    return index === undefined ? undefined : this.#byUid.get(uid)?.[index];
  }

  /** Entries are never replaced: the first fit stored for a key stays. */
  store(uid: number, roleId: string, fit: RoleFit): void {
    const index = this.#index.get(roleId);
    if (index === undefined) return;
    let fits = this.#byUid.get(uid);
    if (!fits) {
      fits = new Array<RoleFit | undefined>(this.#ids.length).fill(undefined);
      this.#byUid.set(uid, fits);
    }
    if (fits[index]) return;
    fits[index] = fit;
    this.#size++;
  }
}

/**
 * Rates players by the catalog's key and preferable attributes, and the user's own roles given
 * to it by their weights. Fits are cached under "uid:roleId" for the provider's life and never
 * replaced, so a hit returns the same object: a changed user role needs a new provider.
 */
export class RoleFitProvider implements RoleFitService {
  readonly source = "approx";
  readonly cache: RoleFitCache;
  readonly userRoles: readonly UserRoleDefinition[];
  readonly #userRoleById: ReadonlyMap<string, UserRoleDefinition>;

  constructor(userRoles: readonly UserRoleDefinition[] = []) {
    this.userRoles = userRoles;
    this.#userRoleById = new Map(userRoles.map((role) => [role.id, role]));
    this.cache = new RoleFitCache(userRoles.map((role) => role.id));
  }

  roleFit(player: Player, roleId: string): RoleFit {
    let fit = this.cache.lookup(player.uid, roleId);
    if (!fit) {
      const own = this.#userRoleById.get(roleId);
      fit = own
        ? new AttributeWeightRoleFit(player, own, weightsOfUserRole(own))
        : catalogFit(player, getRole(roleId));
      this.cache.store(player.uid, roleId, fit);
    }
    return fit;
  }
}

function catalogFit(player: Player, role: RoleDefinition): RoleFit {
  return new AttributeWeightRoleFit(player, role, weightsOfRole(role));
}

/** The roles legal at a slot: the catalog's, then the provider's user roles of that slot. */
export function rolesAtSlot(
  provider: RoleFitService,
  slot: string,
  phase?: Phase,
): readonly RoleDefinition[] {
  const catalog = rolesForSlot(slot, phase);
  const own = provider.userRoles;
  if (!own || own.length === 0 || catalog.length === 0) return catalog;
  const legal = own.filter(
    (role) => (phase === undefined || role.phase === phase) && isLegalAt(role, slot),
  );
  return legal.length === 0 ? catalog : [...catalog, ...legal];
}

/** Every role the provider rates, catalog order first; `phase` narrows it to one phase. */
export function rolesRated(provider: RoleFitService, phase?: Phase): readonly RoleDefinition[] {
  const catalog = listRoles(phase);
  const own = provider.userRoles ?? [];
  const legal = own.filter((role) => phase === undefined || role.phase === phase);
  return legal.length === 0 ? catalog : [...catalog, ...legal];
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

/**
 * Visits each role legal at one of the player's familiar positions once, in the kinds his type
 * allows; `phase` narrows it to the roles of one phase.
 */
function forEachLegalRole(
  player: Player,
  phase: Phase | undefined,
  provider: RoleFitService,
  visit: (roleId: string) => void,
) {
  const familiarity = (player.positionFamiliarity ?? {}) as Readonly<Record<string, number>>;
  const rated = new Set<string>();
  for (const code of Object.keys(familiarity)) {
    // Any familiarity above 0 qualifies; its size plays no part in the rating.
    if (!((familiarity[code] ?? 0) > 0)) continue;
    for (const role of rolesAtSlot(provider, code, phase)) {
      if (!eligibleForKind(player, role.type) || rated.has(role.id)) continue;
      rated.add(role.id);
      visit(role.id);
    }
  }
}

export function playerRoleFits(
  player: Player,
  provider: RoleFitService = new RoleFitProvider(),
): RoleFit[] {
  const fits: RoleFit[] = [];
  forEachLegalRole(player, undefined, provider, (roleId) =>
    fits.push(provider.roleFit(player, roleId)),
  );
  return fits.sort(compareFits);
}

/**
 * The first fit of one phase in the order of `playerRoleFits`, rating only that phase's roles:
 * the value score of a whole board needs nothing else.
 */
export function bestFitOfPhase(
  player: Player,
  phase: Phase,
  provider: RoleFitService = new RoleFitProvider(),
): RoleFit | undefined {
  let best: RoleFit | undefined;
  forEachLegalRole(player, phase, provider, (roleId) => {
    const fit = provider.roleFit(player, roleId);
    if (!best || compareFits(fit, best) < 0) best = fit;
  });
  return best;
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

// The catalog's weights laid out for rating a whole save: per role, its maximum and the
// attributes it weights above the others, with how much more (the rest weigh OTHER_WEIGHT).
interface CatalogLayout {
  readonly weights: readonly Weights[];
  readonly max: Float64Array;
  // Role r's heavier attributes are entries start[r] to start[r + 1] of `index` and `extra`.
  readonly start: Int32Array;
  readonly index: Int32Array;
  readonly extra: Float64Array;
}

let catalogLayout: CatalogLayout | null = null;
function layoutOfCatalog(): CatalogLayout {
  if (catalogLayout) return catalogLayout;
  const weights = listRoles().map(weightsOfRole);
  const start = new Int32Array(weights.length + 1);
  const index: number[] = [];
  const extra: number[] = [];
  weights.forEach(({ byAttribute }, r) => {
    byAttribute.forEach((weight, i) => {
      if (weight === OTHER_WEIGHT) return;
      index.push(i);
      extra.push(weight - OTHER_WEIGHT);
    });
    start[r + 1] = index.length;
  });
  catalogLayout = {
    weights,
    max: Float64Array.from(weights, (w) => w.max),
    start,
    index: Int32Array.from(index),
    extra: Float64Array.from(extra),
  };
  return catalogLayout;
}

// Whole attribute values this small add up exactly in any order.
const EXACT_LIMIT = 2 ** 40;
const playerValues = new Float64Array(ATTRIBUTE_NAMES.length);

/**
 * Every catalog role's pct for one player in tenths (pct × 10, the one decimal kept whole), in
 * catalog order from `into[at]`: the very numbers `roleFit(...).pct` gives, without building a
 * fit (or keeping the player's values) per role, so that a whole save's table is filled from it.
 * Whole-number attributes, as the game's are, sum to the same total in any order: each role then
 * adds only what its heavier attributes weigh beyond the rest, to the sum every role shares.
 */
export function catalogRoleTenths(player: Player, into: Uint16Array, at: number): void {
  const attributes = (player.attributes ?? {}) as Readonly<Record<string, number | undefined>>;
  const values = playerValues;
  let whole = true;
  let base = 0;
  for (let i = 0; i < values.length; i++) {
    const value = attributes[ATTRIBUTE_NAMES[i]!] ?? 0;
    values[i] = value;
    if (whole && Number.isInteger(value) && Math.abs(value) < EXACT_LIMIT)
      base += value * OTHER_WEIGHT;
    else whole = false;
  }
  const { weights, max, start, index, extra } = layoutOfCatalog();
  for (let r = 0; r < weights.length; r++) {
    let raw: number;
    if (whole) {
      let total = base;
      for (let k = start[r]!; k < start[r + 1]!; k++) total += values[index[k]!]! * extra[k]!;
      raw = (total / max[r]!) * 100;
    } else {
      raw = rawScore(values, weights[r]!);
    }
    // pctOfRaw × 10: the rounding's own whole number, capped at 100.0.
    into[at + r] = Math.min(100 * 10, Math.round(raw * 10));
  }
}
