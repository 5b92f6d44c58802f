import type { Player } from "../data/player";
import { rolesForSlot, type Phase, type RoleDefinition, type SlotCode } from "./catalog";
import { formation4231DmWide, type Formation } from "./formations";
import { roundHalfUpTo } from "./numbers";
import {
  RoleFitProvider,
  eligibleForKind,
  roleFitsByPhase,
  rolesAtSlot,
  rolesRated,
  type RoleFit,
  type RoleFitService,
  type RoleFitsByPhase,
} from "./roleFit";
import { drain } from "../data/steps";
import { fitTableOf, type FitTable } from "./fitTable";

export { formation4231DmWide, formations, type Formation } from "./formations";

export const WEAK_THRESHOLD = 65;
export const DEPTH_THRESHOLD = 55;
export const MINIMUM_DEPTH = 2;

export interface RankedPlayer {
  player: Player;
  pct: number;
  stars: number;
}

export interface RoleCoverage {
  roleId: string;
  name: string;
  slot: SlotCode;
  phase: Phase;
  ranked: RankedPlayer[];
}

export interface CoverageResult {
  IP: RoleCoverage[];
  OOP: RoleCoverage[];
}

export interface BestXiSlot {
  slot: SlotCode;
  player: Player;
  ipRole: RoleFit;
  oopRole: RoleFit;
}

export interface BestXi {
  slots: BestXiSlot[];
  ipScore: number;
  oopScore: number;
}

export type GapFlag = "weak-IP" | "thin-IP" | "weak-OOP" | "thin-OOP";

export interface SlotGap {
  slot: SlotCode;
  ipBestPct: number;
  oopBestPct: number;
  ipDepth: number;
  oopDepth: number;
  flags: GapFlag[];
}

export interface GapResult {
  perSlot: SlotGap[];
  summary: { weakIp: SlotCode[]; weakOop: SlotCode[] };
}

export interface TeamAggregates {
  scope: "squad" | "nation-squad";
  playerCount: number;
  coverageTopPerRole: {
    phase: Phase;
    roleId: string;
    roleName: string;
    topPlayer: string;
    topPct: number;
  }[];
  bestXi: {
    formation: string;
    ipScore: number;
    oopScore: number;
    slots: { slot: SlotCode; player: string; ipRole: string; oopRole: string }[];
  };
  gaps: { weakIp: SlotCode[]; weakOop: SlotCode[] };
}

function slotKind(slot: string) {
  return slot === "GK" ? "GK" : "outfield";
}

function eligibleForSlot(player: Player, slot: string): boolean {
  return eligibleForKind(player, slotKind(slot));
}

function byPctThenUid(a: RankedPlayer, b: RankedPlayer): number {
  return b.pct - a.pct || a.player.uid - b.player.uid;
}

/** Rates every player of the list eligible for the role's kind, familiar with it or not. */
function forEachRated(
  players: readonly Player[],
  role: RoleDefinition,
  provider: RoleFitService,
  visit: (player: Player, fit: RoleFit) => void,
): void {
  for (const player of players) {
    if (eligibleForKind(player, role.type)) visit(player, provider.roleFit(player, role.id));
  }
}

function ranked(players: readonly Player[], role: RoleDefinition, provider: RoleFitService) {
  const list: RankedPlayer[] = [];
  forEachRated(players, role, provider, (player, { pct, stars }) =>
    list.push({ player, pct, stars }),
  );
  return list.sort(byPctThenUid);
}

/**
 * The head of the role's coverage ranking, found without building or sorting the ranking; with
 * a table of pcts, `rows` are the players' rows in it (see FitTable.rowsOf).
 */
function topRated(
  players: readonly Player[],
  role: RoleDefinition,
  provider: RoleFitService,
  rows?: Int32Array,
) {
  let top: { player: Player; pct: number } | undefined;
  const table = fitTableOf(provider);
  const consider = (player: Player, pct: number) => {
    if (!top || pct > top.pct || (pct === top.pct && player.uid < top.player.uid)) {
      top = { player, pct };
    }
  };
  if (table) {
    rows ??= table.rowsOf(players);
    const pctOf = table.bestAmongAt([role]);
    for (let i = 0; i < players.length; i++) {
      const player = players[i]!;
      if (eligibleForKind(player, role.type)) consider(player, pctOf(rows[i]!));
    }
  } else forEachRated(players, role, provider, (player, { pct }) => consider(player, pct));
  return top;
}

export function rankRoleCoverage(
  players: readonly Player[],
  provider: RoleFitService = new RoleFitProvider(),
): CoverageResult {
  const coverage = (phase: Phase): RoleCoverage[] =>
    rolesRated(provider, phase).map((role) => ({
      roleId: role.id,
      name: role.name,
      slot: role.slot,
      phase,
      ranked: ranked(players, role, provider),
    }));
  return { IP: coverage("IP"), OOP: coverage("OOP") };
}

/**
 * The first of a list as a stable sort by `compare` would order it, found in one pass: a later
 * item replaces the kept one only when it sorts strictly before it.
 */
function firstBy<T>(items: readonly T[], compare: (a: T, b: T) => number): T | undefined {
  let first = items[0];
  for (let i = 1; i < items.length; i++) {
    const item = items[i]!;
    if (compare(item, first!) < 0) first = item;
  }
  return first;
}

const legalIds = new Map<string, ReadonlySet<string>>();
// A provider with user roles adds them where they are legal; its sets live as long as it does.
const legalIdsWithOwn = new WeakMap<RoleFitService, Map<string, ReadonlySet<string>>>();
function legalAt(slot: string, phase: Phase, provider: RoleFitService): ReadonlySet<string> {
  const own = (provider.userRoles?.length ?? 0) > 0;
  let sets = own ? legalIdsWithOwn.get(provider) : legalIds;
  if (!sets) {
    sets = new Map();
    legalIdsWithOwn.set(provider, sets);
  }
  const key = `${phase}:${slot}`;
  let ids = sets.get(key);
  if (!ids) {
    const roles = own ? rolesAtSlot(provider, slot, phase) : rolesForSlot(slot, phase);
    ids = new Set(roles.map((r) => r.id));
    sets.set(key, ids);
  }
  return ids;
}

function bestAtSlot(
  fits: RoleFitsByPhase,
  slot: string,
  phase: Phase,
  provider: RoleFitService,
): RoleFit | undefined {
  const legal = legalAt(slot, phase, provider);
  return fits[phase].find((fit) => legal.has(fit.roleId));
}

// The player's best role of the phase that may be played at the slot.
export function bestFitAtSlot(
  player: Player,
  slot: SlotCode,
  phase: Phase,
  provider: RoleFitService = new RoleFitProvider(),
): RoleFit | undefined {
  return bestAtSlot(roleFitsByPhase(player, provider), slot, phase, provider);
}

interface Candidate {
  player: Player;
  fits: RoleFitsByPhase;
  ip: RoleFit | undefined;
  oop: RoleFit | undefined;
}

const slotFits = (fits: RoleFitsByPhase, slot: string, provider: RoleFitService) => ({
  ip: bestAtSlot(fits, slot, "IP", provider),
  oop: bestAtSlot(fits, slot, "OOP", provider),
});

/** The slot's first choice among the unplaced players, and whether any of them plays it. */
interface SlotChoice {
  player: Player;
  anyPlays: boolean;
}

// Candidates go by their best in-possession pct at the slot, then out of possession, then uid.
function firstByFits(
  players: readonly Player[],
  placed: ReadonlySet<Player>,
  slot: string,
  fitsFor: (player: Player) => RoleFitsByPhase,
  provider: RoleFitService,
): SlotChoice | undefined {
  const candidates: Candidate[] = [];
  for (const player of players) {
    if (placed.has(player) || !eligibleForSlot(player, slot)) continue;
    const fits = fitsFor(player);
    candidates.push({ player, fits, ...slotFits(fits, slot, provider) });
  }
  // Only the head of the sorted candidates is ever used.
  const first = firstBy(
    candidates,
    (a, b) =>
      (b.ip?.pct ?? 0) - (a.ip?.pct ?? 0) ||
      (b.oop?.pct ?? 0) - (a.oop?.pct ?? 0) ||
      a.player.uid - b.player.uid,
  );
  return first && { player: first.player, anyPlays: candidates.some((c) => c.ip) };
}

// The same choice from a table of pcts, without building a fit per candidate; `rows` are the
// players' rows in it (see FitTable.rowsOf).
function firstFromTable(
  players: readonly Player[],
  rows: Int32Array,
  placed: ReadonlySet<Player>,
  slot: string,
  table: FitTable,
): SlotChoice | undefined {
  let first: { player: Player; ip: number; oop: number } | undefined;
  let anyPlays = false;
  const ipAt = table.bestFamiliarAt("IP", slot);
  const oopAt = table.bestFamiliarAt("OOP", slot);
  for (let i = 0; i < players.length; i++) {
    const player = players[i]!;
    if (placed.has(player) || !eligibleForSlot(player, slot)) continue;
    const row = rows[i]!;
    const ipPct = ipAt(row);
    if (ipPct !== undefined) anyPlays = true;
    const ip = ipPct ?? 0;
    const oop = oopAt(row) ?? 0;
    const before =
      !first ||
      ip > first.ip ||
      (ip === first.ip &&
        (oop > first.oop || (oop === first.oop && player.uid < first.player.uid)));
    if (before) {
      first = { player, ip, oop };
    }
  }
  return first && { player: first.player, anyPlays };
}

function meanPct(roles: readonly RoleFit[]): number {
  if (roles.length === 0) return 0;
  return roundHalfUpTo(roles.reduce((sum, r) => sum + r.pct, 0) / roles.length, 1);
}

type SquadSteps<T> = (
  players: readonly Player[],
  formation: Formation,
  provider: RoleFitService,
) => Generator<void, T>;

// A squad analysis run to its end at once, in the default formation with the built-in roles unless
// told otherwise.
function atOnce<T>(steps: SquadSteps<T>) {
  return (
    players: readonly Player[],
    formation: Formation = formation4231DmWide,
    provider: RoleFitService = new RoleFitProvider(),
  ): T => drain(steps(players, formation, provider));
}

/** The best XI in steps, one slot filled per step (see steps.ts). */
const bestXiSteps: SquadSteps<BestXi> = function* (players, formation, provider) {
  // Each player's fits are sorted once for this call, not once per slot he is a candidate for.
  const fitsOf = new Map<Player, RoleFitsByPhase>();
  const fitsFor = (player: Player) => {
    let fits = fitsOf.get(player);
    if (!fits) {
      fits = roleFitsByPhase(player, provider);
      fitsOf.set(player, fits);
    }
    return fits;
  };

  const table = fitTableOf(provider);
  const rows = table?.rowsOf(players);
  const placed = new Set<Player>();
  const slots: BestXiSlot[] = [];
  for (const [at, slot] of formation.slots.entries()) {
    if (at > 0) yield;
    const choice =
      table && rows
        ? firstFromTable(players, rows, placed, slot, table)
        : firstByFits(players, placed, slot, fitsFor, provider);
    if (!choice) continue;
    const fits = fitsFor(choice.player);
    const first = { player: choice.player, fits, ...slotFits(fits, slot, provider) };
    const [bestIp, bestOop] = [first.fits.IP[0], first.fits.OOP[0]];
    let ipRole: RoleFit | undefined;
    let oopRole: RoleFit | undefined;
    if (!choice.anyPlays && bestIp) {
      // Nobody plays the slot: the first candidate takes it in his own best roles.
      [ipRole, oopRole] = [bestIp, bestOop];
    } else {
      [ipRole, oopRole] = [first.ip ?? bestIp, first.oop ?? bestOop];
    }
    // No further candidate is tried: the slot stays empty.
    if (!ipRole || !oopRole) continue;
    placed.add(first.player);
    slots.push({ slot, player: first.player, ipRole, oopRole });
  }
  return {
    slots,
    ipScore: meanPct(slots.map((s) => s.ipRole)),
    oopScore: meanPct(slots.map((s) => s.oopRole)),
  };
};

/** The gaps in steps, one slot per step (see steps.ts). */
const gapSteps: SquadSteps<GapResult> = function* (players, formation, provider) {
  const table = fitTableOf(provider);
  const rows = table?.rowsOf(players);
  const perSlot: SlotGap[] = [];
  for (const slot of formation.slots) {
    const coverage = (phase: Phase) => {
      const roles = rolesAtSlot(provider, slot, phase);
      const pctAt = table?.bestAmongAt(roles);
      let best = 0;
      let depth = 0;
      for (let i = 0; i < players.length; i++) {
        const player = players[i]!;
        if (!eligibleForSlot(player, slot)) continue;
        let playerBest = -Infinity;
        if (pctAt && rows) playerBest = pctAt(rows[i]!);
        else
          for (const role of roles)
            playerBest = Math.max(playerBest, provider.roleFit(player, role.id).pct);
        if (playerBest >= DEPTH_THRESHOLD) depth++;
        best = Math.max(best, playerBest);
      }
      return { best, depth };
    };
    const ip = coverage("IP");
    const oop = coverage("OOP");
    const flags: GapFlag[] = [];
    if (ip.best < WEAK_THRESHOLD) flags.push("weak-IP");
    if (ip.depth < MINIMUM_DEPTH) flags.push("thin-IP");
    if (oop.best < WEAK_THRESHOLD) flags.push("weak-OOP");
    if (oop.depth < MINIMUM_DEPTH) flags.push("thin-OOP");
    perSlot.push({
      slot,
      ipBestPct: ip.best,
      oopBestPct: oop.best,
      ipDepth: ip.depth,
      oopDepth: oop.depth,
      flags,
    });
    yield;
  }
  return {
    perSlot,
    summary: {
      weakIp: perSlot.filter((g) => g.flags.some((f) => f.endsWith("-IP"))).map((g) => g.slot),
      weakOop: perSlot.filter((g) => g.flags.some((f) => f.endsWith("-OOP"))).map((g) => g.slot),
    },
  };
};

export const buildBestXi = atOnce(bestXiSteps);
export const analyseGaps = atOnce(gapSteps);

/** The team's aggregates in steps: the XI, the gaps, then each role's top player (see steps). */
export function* teamAggregateSteps(
  players: readonly Player[],
  view: string,
  provider: RoleFitService = new RoleFitProvider(),
): Generator<void, TeamAggregates> {
  const formation = formation4231DmWide;
  const xi = yield* bestXiSteps(players, formation, provider);
  const gaps = yield* gapSteps(players, formation, provider);
  const coverageTopPerRole: TeamAggregates["coverageTopPerRole"] = [];
  const rows = fitTableOf(provider)?.rowsOf(players);
  for (const role of rolesRated(provider)) {
    const top = topRated(players, role, provider, rows);
    if (top) {
      coverageTopPerRole.push({
        phase: role.phase,
        roleId: role.id,
        roleName: role.name,
        topPlayer: top.player.name,
        topPct: top.pct,
      });
    }
    yield;
  }
  return {
    scope: view === "nation" ? "nation-squad" : "squad",
    playerCount: players.length,
    coverageTopPerRole,
    bestXi: {
      formation: formation.name,
      ipScore: xi.ipScore,
      oopScore: xi.oopScore,
      slots: xi.slots.map((s) => ({
        slot: s.slot,
        player: s.player.name,
        ipRole: s.ipRole.name,
        oopRole: s.oopRole.name,
      })),
    },
    gaps: gaps.summary,
  };
}

export function teamAggregates(
  players: readonly Player[],
  view: string,
  provider: RoleFitService = new RoleFitProvider(),
): TeamAggregates {
  return drain(teamAggregateSteps(players, view, provider));
}
