// Data-layer figures on this machine: how fast back-end records become players, and how long
// the table's list (filters, search, sort by best position) takes over 100,000 players. Each
// figure is printed beside a baseline measured in the same run, so runs on machines of
// different speed can be compared by their ratios.
import { performance } from "node:perf_hooks";
import { activeFilterCount, defaultFilters, type FilterState } from "../data/filters.ts";
import {
  normalizePlayerRecord,
  visibleAttributeNames,
  type Player,
  type PlayerRecord,
} from "../data/player.ts";
import { playerBestPosition } from "../data/positions.ts";
import { sortPlayers } from "../data/sort.ts";
import { createVisiblePlayers } from "../state/store.ts";
import { extraColumn, tableColumns } from "../data/columns.ts";
import { csvDocument } from "../data/csv.ts";
import { playerColumns } from "../data/playerColumns.ts";
import { lcg } from "./random.ts";

const visiblePlayers = createVisiblePlayers();
const playerCount = 100_000;
const normalizeCount = 70_000;
const goalMs = 50;

// Whole numbers below a bound, the same every run, so every run measures the same squad.
function generator(seed: number) {
  const step = lcg(seed);
  return (below: number) => step() % below;
}

const syllables = [
  "al",
  "be",
  "co",
  "da",
  "el",
  "fa",
  "gi",
  "ho",
  "is",
  "ju",
  "ka",
  "lo",
  "ma",
  "ne",
  "or",
  "pe",
  "ra",
  "si",
  "to",
  "va",
];

function records(count: number): PlayerRecord[] {
  const next = generator(26);
  const word = (length: number) => {
    let text = "";
    for (let i = 0; i < length; i++) text += syllables[next(syllables.length)]!;
    return text.charAt(0).toUpperCase() + text.slice(1);
  };
  return Array.from({ length: count }, (_, index) => {
    const attrs: Record<string, number> = {};
    for (const name of visibleAttributeNames) attrs[name] = 1 + next(20);
    const positions = Array.from({ length: 15 }, () => 0);
    for (let k = 1 + next(3); k > 0; k--) positions[next(15)] = 5 + next(16);
    return {
      index,
      uid: 1_000_000 + index,
      attrs,
      positions,
      ca: 40 + next(160),
      pa: 60 + next(141),
      name: `${word(2)} ${word(3)}`,
      value: next(40_000_000),
      height: 160 + next(45),
      rep_world: next(10_000),
      rep_home: next(10_000),
      rep_current: next(10_000),
      birth_year: 1990 + next(20),
      birth_month: 1 + next(12),
      age: 16 + next(22),
      foot_left: 1 + next(20),
      foot_right: 1 + next(20),
      hidden: { ambition: 1 + next(20), professionalism: 1 + next(20), loyalty: 1 + next(20) },
    };
  });
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)] ?? NaN;
}

function time(run: () => unknown): number {
  const start = performance.now();
  run();
  return performance.now() - start;
}

function timeRuns(runs: number, run: (i: number) => unknown): number {
  return median(Array.from({ length: runs }, (_, i) => time(() => run(i))));
}

const ms = (value: number) => `${value.toFixed(2)} ms`;

// --- normalizePlayerRecord ---
const all = records(playerCount);
const wire = all.slice(0, normalizeCount);
const wireText = JSON.stringify(wire);
const parseMs = timeRuns(5, () => JSON.parse(wireText));
const normalizeMs = timeRuns(5, () => wire.map(normalizePlayerRecord));
console.log(`normalizePlayerRecord, ${normalizeCount.toLocaleString("en-GB")} records`);
console.log(
  `  ${ms(normalizeMs)}  (${Math.round(normalizeCount / (normalizeMs / 1000)).toLocaleString("en-GB")} records/s)`,
);
console.log(
  `  baseline JSON.parse of the same records: ${ms(parseMs)}  ratio ${(normalizeMs / parseMs).toFixed(2)}×`,
);

// --- visiblePlayers + sort by best position ---
const players: Player[] = all.map(normalizePlayerRecord);
const filters: FilterState = {
  ...defaultFilters(),
  positions: {
    DC: "include",
    DMC: "include",
    MC: "include",
    AMC: "include",
    STC: "include",
    GK: "exclude",
  },
  strongRight: "include",
  age: { min: 18, max: 30 },
  value: { max: 30_000_000 },
  attributes: { Pace: { min: 8 }, Passing: { min: 6, max: 19 } },
};
const searches = ["a", "al", "ra", "ma", "el", "o", "e", "to", "si", "be", "ne"];

function tableList(search: string): Player[] {
  const state = { players, filters, search, view: "team" as const, selectedUid: null };
  return sortPlayers(visiblePlayers(state), playerBestPosition, "asc");
}

// The first pass over a new list also builds its lookup tables (lower-cased names, played
// positions, attribute columns) and the per-player best positions; later passes reuse them.
const firstMs = time(() => tableList(searches[0]!));
const shown = tableList(searches[1]!).length;
// A new search text each run, as typing does, so no run reuses the previous answer.
const warmMs = timeRuns(searches.length - 1, (i) => tableList(searches[i + 1]!));
const baselineMs = timeRuns(5, () => players.filter((p) => p.age <= 30));
console.log(
  `visiblePlayers (${activeFilterCount(filters)} active filters, search, sort by Best Position) over ${playerCount.toLocaleString("en-GB")} players`,
);
console.log(
  `  first run ${ms(firstMs)}, then median ${ms(warmMs)}  (${shown.toLocaleString("en-GB")} shown for "${searches[1]}")`,
);
console.log(
  `  baseline one-field filter over the same players: ${ms(baselineMs)}  ratio ${(warmMs / baselineMs).toFixed(1)}×`,
);
// Typing is what must not stutter: every keystroke is a new search over a list already seen.
console.log(
  `  goal < ${goalMs} ms per keystroke: ${warmMs < goalMs ? "met" : "MISSED"} (${ms(warmMs)}); ` +
    `the first pass over a new list also builds its tables once (${ms(firstMs)})`,
);

// --- "at least 4 of 7" attribute bounds, search, and sort by an added column ---
const someOf: FilterState = {
  ...defaultFilters(),
  attributes: {
    Pace: { min: 14 },
    Acceleration: { min: 14 },
    Dribbling: { min: 13 },
    Crossing: { min: 13 },
    Technique: { min: 12 },
    Flair: { min: 12 },
    Stamina: { min: 11 },
  },
  attributeMatch: 4,
};
const paColumn = extraColumn("pa", { mode: "full", knowledge: () => null });

function someOfList(search: string): Player[] {
  const state = {
    players,
    filters: someOf,
    search,
    view: "team" as const,
    selectedUid: null,
    mode: "full" as const,
  };
  return sortPlayers(visiblePlayers(state), paColumn.sortVal, "desc");
}

const someOfFirstMs = time(() => someOfList(searches[0]!));
const someOfShown = someOfList(searches[1]!).length;
const someOfWarmMs = timeRuns(searches.length - 1, (i) => someOfList(searches[i + 1]!));
console.log(
  `visiblePlayers (7 attribute bounds, at least 4 of 7, search, sort by PA) over ${playerCount.toLocaleString("en-GB")} players`,
);
console.log(
  `  first run ${ms(someOfFirstMs)}, then median ${ms(someOfWarmMs)}  (${someOfShown.toLocaleString("en-GB")} shown for "${searches[1]}")`,
);
console.log(
  `  baseline one-field filter: ${ms(baselineMs)}  ratio ${(someOfWarmMs / baselineMs).toFixed(1)}×; ` +
    `goal < ${goalMs} ms per keystroke: ${someOfWarmMs < goalMs ? "met" : "MISSED"}`,
);

// --- CSV of the table with 20 columns ---
const csvCount = 70_000;
const csvGoalMs = 1000;
const columns = tableColumns(
  playerColumns("GBP"),
  [
    "ca",
    "pa",
    "height",
    "repWorld",
    "Pace",
    "Acceleration",
    "Finishing",
    "Passing",
    "Vision",
    "Decisions",
    "Strength",
  ],
  { mode: "full", knowledge: () => null },
);
const csvPlayers = players.slice(0, csvCount);
let csvBytes = 0;
const csvMs = timeRuns(3, () => (csvBytes = csvDocument(csvPlayers, columns, "GBP").length));
const jsonMs = timeRuns(3, () => JSON.stringify(csvPlayers));
console.log(`CSV of ${csvCount.toLocaleString("en-GB")} players × ${columns.length} columns`);
console.log(
  `  ${ms(csvMs)} (${(csvBytes / 1e6).toFixed(1)} M characters); baseline JSON.stringify of the same players: ${ms(jsonMs)}  ratio ${(csvMs / jsonMs).toFixed(2)}×`,
);
console.log(`  goal < ${csvGoalMs} ms: ${csvMs < csvGoalMs ? "met" : "MISSED"}`);
