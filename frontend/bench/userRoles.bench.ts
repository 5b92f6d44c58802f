// Ranking a whole save by one of the user's own roles: 70,000 players rated for the role and
// sorted by its "Fit:" column, against rating and sorting them for the built-in role it copies,
// in the same run. The copy weighs every attribute as the built-in role does, so both sides do
// the same arithmetic and must give the same percentages.
//
//   node --import tsx bench/userRoles.bench.ts
import { cpus, loadavg } from "node:os";
import { getRole } from "../analytics/catalog";
import { RoleFitProvider } from "../analytics/roleFit";
import { userRoleDefinitions, weightsFrom } from "../analytics/userRoles";
import { roleColumnKey, tableColumns } from "../data/columns";
import { positionCodes, visibleAttributeNames, type Player } from "../data/player";
import { sortPlayers } from "../data/sort";
import { makePlayer } from "../data/testPlayers";
import { lcg } from "./random";

const PLAYERS = 70_000;
const RUNS = 7;
const GOAL_MS = 300;
const GOAL_RATIO = 1.2;

function save(count: number): Player[] {
  const next = lcg(2029);
  const pick = (n: number) => next() % n;
  return Array.from({ length: count }, (_, i) =>
    makePlayer(i + 1, 0, {
      attributes: Object.fromEntries(visibleAttributeNames.map((n) => [n, 1 + pick(20)])),
      positionFamiliarity: { [positionCodes[pick(positionCodes.length)]!]: 10 + pick(11) },
    }),
  );
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[values.length >> 1]!;

// Wall time, and this process's CPU time, which other work on a shared machine inflates less.
function timed(run: () => Player[]): { ms: number; cpuMs: number; order: Player[] } {
  const cpu = process.cpuUsage();
  const start = performance.now();
  const order = run();
  const used = process.cpuUsage(cpu);
  return { ms: performance.now() - start, cpuMs: (used.user + used.system) / 1000, order };
}

const players = save(PLAYERS);
const winger = getRole("Winger");
const [copy] = userRoleDefinitions([
  {
    name: "My Winger",
    phase: "IP",
    slot: "AML",
    weights: weightsFrom((n) =>
      winger.key.includes(n) ? 5 : winger.preferable.includes(n) ? 3 : 1,
    ),
  },
]);

// Each side starts from a fresh provider, as the table does after a new read or a changed role.
function builtInSide(): Player[] {
  const provider = new RoleFitProvider([copy!]);
  return sortPlayers(players, (p) => provider.roleFit(p, winger.id).pct, "desc");
}

function userSide(): Player[] {
  const provider = new RoleFitProvider([copy!]);
  const [column] = tableColumns([], [roleColumnKey(copy!.id)], {
    mode: "full",
    knowledge: () => null,
    roleFits: provider,
  });
  return sortPlayers(players, column!.sortVal, "desc");
}

const builtIn: number[] = [];
const user: number[] = [];
const builtInCpu: number[] = [];
const userCpu: number[] = [];
for (let run = 0; run < RUNS; run++) {
  // Alternating which goes first spreads a warming machine over both.
  const first = run % 2 === 0;
  const a = first ? timed(builtInSide) : timed(userSide);
  const b = first ? timed(userSide) : timed(builtInSide);
  const [own, base] = first ? [b, a] : [a, b];
  user.push(own.ms);
  builtIn.push(base.ms);
  userCpu.push(own.cpuMs);
  builtInCpu.push(base.cpuMs);
  if (own.order.some((p, i) => p !== base.order[i]))
    throw new Error("the copy ranks the players differently from the role it copies");
}

const userMs = median(user);
const builtInMs = median(builtIn);
const ratio = userMs / builtInMs;
console.log(`machine: ${cpus().length} cores, load average ${loadavg()[0]!.toFixed(1)}`);
console.log(`a user role's "Fit:" column, ${PLAYERS} players rated and sorted (median of ${RUNS})`);
console.log(
  `  ${userMs.toFixed(0)} ms (goal < ${GOAL_MS} ms: ${userMs < GOAL_MS ? "meets" : "MISSES"}), ` +
    `${median(userCpu).toFixed(0)} ms of CPU`,
);
console.log(
  `  baseline: the built-in role it copies ${builtInMs.toFixed(0)} ms, ` +
    `${median(builtInCpu).toFixed(0)} ms of CPU; ratio ${ratio.toFixed(2)}× ` +
    `(goal ≤ ${GOAL_RATIO}×: ${ratio <= GOAL_RATIO ? "meets" : "MISSES"})`,
);
