// Every player's pct for every catalog role of one players list, in one typed table filled a
// slice at a time after a read, so that the Best XI, the coverage gaps and the board's value
// scores look fits up instead of building a fit object per player and role. The numbers are the
// very ones `roleFit(...).pct` gives; fit objects are still built for what a view shows.
import type { Player } from "../data/player";
import { listRoles, rolesForSlot, type Phase, type RoleDefinition } from "./catalog";
import { drain } from "../data/steps";
import { catalogRoleTenths, eligibleForKind, type RoleFitService } from "./roleFit";

const ROLES = listRoles();
const ROLE_COUNT = ROLES.length;
const ROLE_INDEX = new Map(ROLES.map((role, i) => [role.id, i]));

/** Pcts have one decimal: kept as tenths. */
const TENTHS = 10;
// A row is a microsecond or two of work.
const ROWS_PER_STEP = 256;

export class FitTable {
  readonly players: readonly Player[];
  readonly #rowOf = new Map<Player, number>();
  #tenths: Uint16Array;
  // Per row, the index in `familiarSets` of the player's familiar roles.
  #setOf: Uint16Array;
  #rows = 0;

  constructor(players: readonly Player[]) {
    this.players = players;
    this.#tenths = new Uint16Array(players.length * ROLE_COUNT);
    this.#setOf = new Uint16Array(players.length);
  }

  get complete(): boolean {
    return this.#rows >= this.players.length;
  }

  /** Fills the rows not yet filled, pausing every few dozen (see steps.ts). */
  *fill(): Generator<void, void> {
    const { players } = this;
    while (this.#rows < players.length) {
      const end = Math.min(players.length, this.#rows + ROWS_PER_STEP);
      for (let row = this.#rows; row < end; row++) this.#write(players[row]!, row);
      this.#rows = end;
      yield;
    }
  }

  #write(player: Player, row: number): void {
    catalogRoleTenths(player, this.#tenths, row * ROLE_COUNT);
    this.#setOf[row] = familiarSetOf(player);
    if (!this.#rowOf.has(player)) this.#rowOf.set(player, row);
  }

  // The player's row; asking before the table is complete fills the rest, and a player of
  // another list gets a row of his own after the list's.
  #row(player: Player): number {
    let row = this.#rowOf.get(player);
    if (row !== undefined) return row;
    if (!this.complete) {
      drain(this.fill());
      row = this.#rowOf.get(player);
      if (row !== undefined) return row;
    }
    row = this.#rows++;
    if (row >= this.#setOf.length) {
      const grown = new Uint16Array(Math.max(16, row * 2) * ROLE_COUNT);
      grown.set(this.#tenths);
      this.#tenths = grown;
      const sets = new Uint16Array(Math.max(16, row * 2));
      sets.set(this.#setOf);
      this.#setOf = sets;
    }
    this.#write(player, row);
    return row;
  }

  /** The player's pct for the catalog role at `roleIndex`. */
  pct(player: Player, roleIndex: number): number {
    return this.#tenths[this.#row(player) * ROLE_COUNT + roleIndex]! / TENTHS;
  }

  /**
   * The rows of a list's players, looked up once for an analysis that visits the list again and
   * again: the `...At` lookups below take them.
   */
  rowsOf(players: readonly Player[]): Int32Array {
    return Int32Array.from(players, (player) => this.#row(player));
  }

  /** bestAmong for `roles`, by row (see rowsOf). */
  bestAmongAt(roles: readonly RoleDefinition[]): (row: number) => number {
    const list = Int32Array.from(indicesOf(roles));
    return (row) => {
      const tenths = this.#tenths;
      const base = row * ROLE_COUNT;
      let best = -Infinity;
      for (let k = 0; k < list.length; k++) best = Math.max(best, tenths[base + list[k]!]!);
      return best / TENTHS;
    };
  }

  /** bestFamiliar at `slot`, by row (see rowsOf). */
  bestFamiliarAt(phase: Phase, slot: string): (row: number) => number | undefined {
    const mask = slotMask(slot, phase);
    // Per familiar set, its roles legal at the slot.
    const lists: (Int32Array | undefined)[] = [];
    return (row) => {
      const set = this.#setOf[row]!;
      let list = lists[set];
      if (!list) {
        list = Int32Array.from(familiarSets[set]![phase].filter((index) => mask[index] !== 0));
        lists[set] = list;
      }
      const tenths = this.#tenths;
      const base = row * ROLE_COUNT;
      let best = -1;
      for (let k = 0; k < list.length; k++) best = Math.max(best, tenths[base + list[k]!]!);
      return best < 0 ? undefined : best / TENTHS;
    };
  }

  /** The player's highest pct among `roles` (all from the catalog); -Infinity for none. */
  bestAmong(player: Player, roles: readonly RoleDefinition[]): number {
    const base = this.#row(player) * ROLE_COUNT;
    let best = -Infinity;
    for (const index of indicesOf(roles)) best = Math.max(best, this.#tenths[base + index]!);
    return best / TENTHS;
  }

  /**
   * The pct of the player's best familiar role of `phase` (one legal at a position he knows, in
   * a kind his type allows), narrowed to the roles legal at `slot` when one is given; undefined
   * when he has none.
   */
  bestFamiliar(player: Player, phase: Phase, slot?: string): number | undefined {
    const row = this.#row(player);
    const mask = slot === undefined ? undefined : slotMask(slot, phase);
    const base = row * ROLE_COUNT;
    let best = -1;
    for (const index of familiarSets[this.#setOf[row]!]![phase]) {
      if (mask && mask[index] === 0) continue;
      best = Math.max(best, this.#tenths[base + index]!);
    }
    return best < 0 ? undefined : best / TENTHS;
  }
}

const indices = new WeakMap<readonly RoleDefinition[], readonly number[]>();
function indicesOf(roles: readonly RoleDefinition[]): readonly number[] {
  let list = indices.get(roles);
  if (!list) {
    list = roles.map((role) => ROLE_INDEX.get(role.id)!);
    indices.set(roles, list);
  }
  return list;
}

const tables = new WeakMap<RoleFitService, FitTable>();

/** Lets every analysis given `provider` look its catalog pcts up in `table`. */
export function attachFitTable(provider: RoleFitService, table: FitTable): void {
  tables.set(provider, table);
}

export function fitTableOf(provider: RoleFitService): FitTable | undefined {
  return tables.get(provider);
}

interface FamiliarRoles {
  IP: readonly number[];
  OOP: readonly number[];
}

// Players share a handful of position sets: their legal roles are worked out once per set.
const familiarSets: FamiliarRoles[] = [];
const familiarSetByKey = new Map<string, number>();

function familiarSetOf(player: Player): number {
  const familiarity = (player.positionFamiliarity ?? {}) as Readonly<Record<string, number>>;
  // The key is built without a list of codes: most players' sets are known already.
  let key = `${player.type}:`;
  let first = true;
  for (const code in familiarity) {
    if (!((familiarity[code] ?? 0) > 0)) continue;
    key = first ? key + code : `${key},${code}`;
    first = false;
  }
  let set = familiarSetByKey.get(key);
  if (set === undefined) {
    const codes = Object.keys(familiarity).filter((code) => (familiarity[code] ?? 0) > 0);
    const byPhase = { IP: new Set<number>(), OOP: new Set<number>() };
    for (const code of codes) {
      for (const role of rolesForSlot(code)) {
        if (eligibleForKind(player, role.type)) byPhase[role.phase].add(ROLE_INDEX.get(role.id)!);
      }
    }
    set = familiarSets.push({ IP: [...byPhase.IP], OOP: [...byPhase.OOP] }) - 1;
    familiarSetByKey.set(key, set);
  }
  return set;
}

// Per phase, by slot: asked once per candidate and slot, so no key text is built per call.
const slotMasks: Record<Phase, Map<string, Uint8Array>> = { IP: new Map(), OOP: new Map() };
function slotMask(slot: string, phase: Phase): Uint8Array {
  let mask = slotMasks[phase].get(slot);
  if (!mask) {
    mask = new Uint8Array(ROLE_COUNT);
    for (const role of rolesForSlot(slot, phase)) mask[ROLE_INDEX.get(role.id)!] = 1;
    slotMasks[phase].set(slot, mask);
  }
  return mask;
}
