// Scale figures for the analytics: a scout board over a whole save and a team export of a large
// list. Each figure is printed with its ratio to a baseline measured in the same run.
//
//   node --import tsx bench/analytics.bench.ts            both figures
//   node --import tsx bench/analytics.bench.ts board      the board alone
//   node --import tsx bench/analytics.bench.ts export     the export alone (run in a child)
import { spawnSync } from "node:child_process";
import { cpus, loadavg } from "node:os";
import { fileURLToPath } from "node:url";
import {
  hiddenAttributeNames,
  positionCodes,
  visibleAttributeNames,
  type KnowledgeMap,
  type Player,
  type PlayerSource,
} from "../data/player";
import { exportReport } from "../analytics/export";
import { RoleFitProvider, roleFitsByPhase, type RoleFitService } from "../analytics/roleFit";
import {
  caPercentile,
  computeAgeFactor,
  computeBadges,
  computeValueScore,
  contractWeeksRemaining,
  costPerUnit,
} from "../analytics/valuation";
import { lcg } from "./random";

const BOARD_PLAYERS = 20_000;
const BOARD_GOAL_MS = 2_000;
const NAIVE_SAMPLE = 500;
const EXPORT_PLAYERS = 10_000;
const EXPORT_GOAL_MS = 10_000;
const HEAP_GOAL_MIB = 1024;

function syntheticSave(count: number, seed: number): Player[] {
  const step = lcg(seed);
  const next = () => step() / 4_294_967_296;
  const int = (lo: number, hi: number) => lo + Math.floor(next() * (hi - lo + 1));
  const outfield = positionCodes.filter((code) => code !== "GK");
  return Array.from({ length: count }, (_, i): Player => {
    const goalkeeper = next() < 0.1;
    const positionFamiliarity: Record<string, number> = goalkeeper ? { GK: int(14, 20) } : {};
    if (!goalkeeper) {
      for (let k = int(1, 3); k > 0; k--) positionFamiliarity[outfield[int(0, 22)]!] = int(8, 20);
    }
    const ca = int(40, 190);
    return {
      uid: 1_000_000 + i,
      index: i,
      name: `Player ${i} Ñúñez`,
      age: int(16, 38),
      squadNumber: null,
      club: null,
      nationality: "Unknown",
      secondNationalities: [],
      type: goalkeeper ? "GK" : "OUTFIELD",
      foot: { left: int(1, 20), right: int(1, 20) },
      ca,
      pa: int(ca, 200),
      attributes: Object.fromEntries(
        visibleAttributeNames.map((n) => [n, int(1, 20)]),
      ) as Player["attributes"],
      hidden: Object.fromEntries(
        hiddenAttributeNames.map((n) => [n, int(1, 20)]),
      ) as Player["hidden"],
      traits: [],
      positionFamiliarity,
      value: int(1, 4_000) * 25_000,
      wage: int(1, 600) * 500,
      contractExpiry: `${int(2026, 2031)}-06-30`,
      loanStatus: null,
      stats: null,
    };
  });
}

/** Wall time, and the CPU time of this process, which other work on a shared machine inflates less. */
function time<T>(run: () => T): { ms: number; cpuMs: number; result: T } {
  const cpu = process.cpuUsage();
  const start = performance.now();
  const result = run();
  const ms = performance.now() - start;
  const used = process.cpuUsage(cpu);
  return { ms, cpuMs: (used.user + used.system) / 1000, result };
}

/** The scout board's work: every row's score, badges and cost per CA point, one provider. */
function scoreBoard(players: readonly Player[]) {
  const provider = new RoleFitProvider();
  return players.map((player) => {
    const result = computeValueScore(player, players, provider);
    const { badges } = computeBadges(player, result);
    return { result, badges, perCaPoint: costPerUnit(player).perCaPoint };
  });
}

/** The value score as first written: every peer's raw value recomputed for every player. */
function naiveScores(players: readonly Player[]): (number | null)[] {
  const provider: RoleFitService = new RoleFitProvider();
  const rawOf = (p: Player) => {
    const best = roleFitsByPhase(p, provider).IP[0]?.pct;
    const quality = best !== undefined && best > 0 ? best / 100 : caPercentile(p.ca, players);
    const weeks = contractWeeksRemaining(p.contractExpiry);
    return (quality * computeAgeFactor(p.age)) / Math.max(10_000, p.value! + 0.5 * p.wage! * weeks);
  };
  return players.map((player) => {
    const raw = rawOf(player);
    const peers = players.map(rawOf);
    return Math.round((peers.filter((v) => v < raw).length / peers.length) * 1000) / 10;
  });
}

function board(): void {
  const players = syntheticSave(BOARD_PLAYERS, 42);
  const fast = time(() => scoreBoard(players));
  const sample = players.slice(0, NAIVE_SAMPLE);
  const naive = time(() => naiveScores(sample));
  const projected = naive.ms * (BOARD_PLAYERS / NAIVE_SAMPLE) ** 2;
  const sampleFast = scoreBoard(sample).map((row) => row.result.score);
  if (sampleFast.some((score, i) => !Object.is(score, naive.result[i]))) {
    throw new Error("board scores differ from the direct computation");
  }
  const verdict = fast.ms < BOARD_GOAL_MS ? "meets" : "MISSES";
  console.log(`machine: ${cpus().length} cores, load average ${loadavg()[0]!.toFixed(1)}`);
  console.log(`scout board, ${BOARD_PLAYERS} players with value and wage`);
  console.log(
    `  scored in ${fast.ms.toFixed(0)} ms (goal < ${BOARD_GOAL_MS} ms: ${verdict}), ` +
      `${fast.cpuMs.toFixed(0)} ms of CPU`,
  );
  console.log(
    `  baseline: direct n² scoring of ${NAIVE_SAMPLE} players ${naive.ms.toFixed(0)} ms, ` +
      `projected to ${BOARD_PLAYERS}: ${(projected / 1000).toFixed(0)} s ` +
      `(board is ${(projected / fast.ms).toFixed(0)}× faster)`,
  );
}

function exportOnly(): void {
  const players = syntheticSave(EXPORT_PLAYERS, 7);
  const exact = Object.fromEntries(visibleAttributeNames.map((n) => [n, "exact"])) as KnowledgeMap;
  const reader: PlayerSource = {
    getPlayers: () => players,
    getKnowledge: () => exact,
    rangeProvenance: () => "approx",
  };
  const baseline = time(() => JSON.stringify(players, null, 2));
  const run = time(() =>
    exportReport({
      players,
      reader,
      mode: "full",
      view: "team",
      currency: "GBP",
      format: "markdown",
    }),
  );
  const heldMib = process.memoryUsage().heapUsed / 2 ** 20;
  console.log(
    JSON.stringify({
      ms: run.ms,
      cpuMs: run.cpuMs,
      baselineMs: baseline.ms,
      chars: run.result.length,
      heldMib,
    }),
  );
}

function exportInChild(): void {
  // --trace-gc prints the heap in use before every collection, so its largest figure is the
  // peak; the old-space cap makes a run that would need more than the goal fail outright.
  const child = spawnSync(
    process.execPath,
    [
      "--import",
      "tsx",
      "--trace-gc",
      `--max-old-space-size=${HEAP_GOAL_MIB}`,
      fileURLToPath(import.meta.url),
      "export",
    ],
    { encoding: "utf8", maxBuffer: 64 * 2 ** 20 },
  );
  if (child.status !== 0) throw new Error(`export run failed:\n${child.stderr}`);
  let peakMib = 0;
  interface ExportFigures {
    ms: number;
    cpuMs: number;
    baselineMs: number;
    chars: number;
    heldMib: number;
  }
  let figures: ExportFigures | null = null;
  for (const line of child.stdout.split("\n")) {
    const gc = /(\d+(?:\.\d+)?) \((\d+(?:\.\d+)?)\) -> (\d+(?:\.\d+)?) \((\d+(?:\.\d+)?)\) MB/.exec(
      line,
    );
    if (gc) peakMib = Math.max(peakMib, Number(gc[1]), Number(gc[3]));
    else if (line.startsWith("{")) figures = JSON.parse(line) as ExportFigures;
  }
  if (!figures) throw new Error("export run printed no figures");
  peakMib = Math.max(peakMib, figures.heldMib);
  const timeVerdict = figures.ms < EXPORT_GOAL_MS ? "meets" : "MISSES";
  const heapVerdict = peakMib < HEAP_GOAL_MIB ? "meets" : "MISSES";
  console.log(`"team" view markdown export, ${EXPORT_PLAYERS} players`);
  console.log(
    `  exported in ${figures.ms.toFixed(0)} ms (goal < ${EXPORT_GOAL_MS} ms: ${timeVerdict}), ` +
      `${figures.cpuMs.toFixed(0)} ms of CPU, ${(figures.chars / 2 ** 20).toFixed(1)} MiB of text`,
  );
  console.log(
    `  peak heap ${peakMib.toFixed(0)} MiB (goal < ${HEAP_GOAL_MIB} MiB: ${heapVerdict}), ` +
      `${figures.heldMib.toFixed(0)} MiB still held at the end`,
  );
  console.log(
    `  baseline: plain JSON of the same players ${figures.baselineMs.toFixed(0)} ms ` +
      `(export is ${(figures.ms / figures.baselineMs).toFixed(1)}× that)`,
  );
}

if (process.argv[2] === "export") {
  exportOnly();
} else if (process.argv[2] === "board") {
  board();
} else {
  board();
  exportInChild();
}
