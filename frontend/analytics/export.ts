import { attributeDisplay, type Mode } from "../data/display";
import { formatMoney } from "../data/money";
import { visibleAttributeNames, type Player, type PlayerSource } from "../data/player";
import { playerBestPosition, playerPositionsSummary } from "../data/positions";
import {
  RoleFitProvider,
  rankStyleFits,
  roleFitsByPhase,
  type RoleFit,
  type RoleFitService,
} from "./roleFit";
import { attachFitTable, fitTableOf } from "./fitTable";
import { teamAggregateSteps, type TeamAggregates } from "./squad";
import { drain } from "../data/steps";
import { ValuePeerGroup, computeBadges, type Badge } from "./valuation";

export type ExportView = "player" | "team" | "nation";

export interface ExportOptions {
  players: readonly Player[];
  reader: PlayerSource;
  mode: Mode;
  view: ExportView;
  currency: string;
  /** "markdown", or anything else for JSON. */
  format: string;
  provider?: RoleFitService;
  includeCalc?: boolean;
  topN?: number;
}

const PREAMBLE =
  "<!-- promptPreamble: You are an FM26 recruitment analyst. Attributes 1-20; ca/pa 1-200; " +
  "role_fit is a labelled approximation over 47 visible attributes, excludes hidden/traits/form. " +
  "ip=in-possession; oop=out-of-possession. valueScore=percentile rank vs exported peer group. -->";

const CAVEATS = [
  "role_fit is a labelled approximation over 47 visible attributes",
  "excludes hidden attributes, traits, and form",
  "ip=in-possession role fit; oop=out-of-possession role fit",
  "moneyball.valueScore is a percentile rank within the exported peer group",
];

const JSON_LEGEND = {
  "-": "unscouted attribute (Scout mode)",
  "a–b": "scouted range (Scout mode; faithful=FM shown range, approx=derived)",
  pos: "best position in FM notation (GK / D(C) / M(L) etc.)",
  ip: "in-possession role fits, ranked descending by pct",
  oop: "out-of-possession role fits, ranked descending by pct",
  pct: "0-100 percentage of theoretical maximum score",
  stars: "0.0-5.0 star rating (pct/20, rounded to nearest 0.5)",
  valueScore: "percentile rank 0-100 vs exported peer group; null=data pending",
  provenance: "faithful=FM shown range, approx=derived from true attrs",
};

const MARKDOWN_LEGEND: readonly [string, string][] = [
  ["-", "unscouted attribute (Scout mode)"],
  ["a–b", "scouted range (Scout mode)"],
  ["ip", "in-possession role fits (ranked by pct)"],
  ["oop", "out-of-possession role fits (ranked by pct)"],
  ["pct", "0–100 % of theoretical maximum"],
  ["stars", "0–5 stars (pct/20, nearest 0.5)"],
  ["valueScore", "percentile rank vs this export’s peer group; null=data pending"],
];

const DATA_PENDING = "data pending";
const NONE = "—";
const ATTRIBUTES_PER_LINE = 6;
const ROLE_FITS_PER_LINE = 5;
const STYLE_FITS_PER_LINE = 3;
const COVERAGE_ROWS = 15;

interface RoleFitSummary {
  roleId: string;
  name: string;
  slot: string;
  pct: number;
  stars: number;
}

interface StyleFitSummary {
  styleId: string;
  name: string;
  pct: number;
  stars: number;
}

interface Moneyball {
  valueScore: number | string;
  badges: Badge[];
  lockedBadges: string[];
}

/** What both documents say about one player, in the order the JSON writes it. */
export interface PlayerEntry {
  uid: number;
  name: string;
  age: number;
  bestPosition: string;
  positions: string;
  value: string;
  wage: string;
  contract: string;
  attrs: Record<string, number | string>;
  ca?: number;
  pa?: number;
  roleFits?: { ip: RoleFitSummary[]; oop: RoleFitSummary[] };
  styleFits?: StyleFitSummary[];
  moneyball?: Moneyball;
}

function summariseFit({ roleId, name, slot, pct, stars }: RoleFit): RoleFitSummary {
  return { roleId, name, slot, pct, stars };
}

function playerEntry(
  player: Player,
  options: ExportOptions,
  provider: RoleFitService,
  peers: ValuePeerGroup | null,
): PlayerEntry {
  // Asked in every mode, so that a player the reader does not know fails the export.
  const knowledge = options.reader.getKnowledge(player.uid);
  const attrs: Record<string, number | string> = {};
  for (const name of visibleAttributeNames) {
    const shown = attributeDisplay(player.attributes?.[name] ?? 0, knowledge[name], options.mode);
    attrs[name] = shown.value ?? shown.display;
  }
  const entry: PlayerEntry = {
    uid: player.uid,
    name: player.name,
    age: player.age,
    bestPosition: playerBestPosition(player),
    positions: playerPositionsSummary(player) || NONE,
    value: formatMoney(player.value, options.currency),
    wage: formatMoney(player.wage, options.currency),
    contract: player.contractExpiry || NONE,
    attrs,
  };
  if (options.mode === "full") {
    entry.ca = player.ca;
    entry.pa = player.pa;
  }
  if (peers) {
    const fits = roleFitsByPhase(player, provider);
    entry.roleFits = { ip: fits.IP.map(summariseFit), oop: fits.OOP.map(summariseFit) };
    entry.styleFits = rankStyleFits(player).map(({ styleId, name, pct, stars }) => ({
      styleId,
      name,
      pct,
      stars,
    }));
    const result = peers.score(player);
    const { badges, lockedBadges } = computeBadges(player, result, undefined, peers.now);
    entry.moneyball = {
      valueScore: result.dataComplete && result.score !== null ? result.score : DATA_PENDING,
      badges: badges.map(({ id, label, why, tone }) => ({ id, label, why, tone })),
      lockedBadges,
    };
  }
  return entry;
}

function scopeText(count: number): string {
  return `${count} player${count === 1 ? "" : "s"} (active view filter)`;
}

const STEP_PLAYERS = 100;

// Where the players' array stands in the document's text, found again after stringifying.
const PLAYERS_MARK = "\u0001players\u0001";

/**
 * The document `JSON.stringify(doc, null, 2)` would write, a few hundred players at a time: the
 * text around the players' array once, each player's entry indented to its depth in the array.
 */
function* jsonReport(
  options: ExportOptions,
  content: ReportContent,
  parts: string[],
): Generator<number, string[]> {
  const doc: Record<string, unknown> = {
    meta: {
      app: "Quorvane",
      mode: options.mode,
      view: options.view,
      scope: scopeText(content.entries.length),
      provenance: options.reader.rangeProvenance(),
      currency: options.currency,
      scale: "1-20; ca/pa 1-200",
      caveats: CAVEATS,
    },
    legend: JSON_LEGEND,
    players: PLAYERS_MARK,
  };
  if (content.team) doc.team = content.team;
  const outline = JSON.stringify(doc, null, 2);
  const mark = JSON.stringify(PLAYERS_MARK);
  const at = outline.indexOf(mark);
  const { entries } = content;
  parts.push(outline.slice(0, at));
  if (entries.length === 0) parts.push("[]");
  for (let i = 0; i < entries.length; i++) {
    const entry = JSON.stringify(entries[i], null, 2).replaceAll("\n", "\n    ");
    parts.push(`${i === 0 ? "[\n" : ",\n"}    ${entry}`);
    if ((i + 1) % STEP_PLAYERS === 0) yield (i + 1) / entries.length;
  }
  if (entries.length > 0) parts.push("\n  ]");
  parts.push(outline.slice(at + mark.length));
  return parts;
}

function joinOr<T>(items: readonly T[], write: (item: T) => string, separator: string): string {
  return items.length === 0 ? NONE : items.map(write).join(separator);
}

function markdownPlayer(lines: string[], entry: PlayerEntry): void {
  lines.push(
    `### ${entry.name}`,
    "",
    `**Age:** ${entry.age} | **Position:** ${entry.bestPosition} (${entry.positions}) | ` +
      `**Value:** ${entry.value} | **Wage:** ${entry.wage} | **Contract:** ${entry.contract}`,
  );
  if (entry.ca !== undefined) lines.push(`**CA:** ${entry.ca} | **PA:** ${entry.pa}`);
  lines.push("", "**Attributes:**", "");
  const attrs = Object.entries(entry.attrs).map(([name, value]) => `${name}: ${value}`);
  for (let i = 0; i < attrs.length; i += ATTRIBUTES_PER_LINE) {
    lines.push(attrs.slice(i, i + ATTRIBUTES_PER_LINE).join(" | "));
  }
  lines.push("");
  if (entry.roleFits && entry.styleFits && entry.moneyball) {
    const fitText = (fit: RoleFitSummary) =>
      `${fit.name} (${fit.slot}) ${fit.pct}% / ${fit.stars}★`;
    const { valueScore, badges } = entry.moneyball;
    const badgeText =
      badges.length === 0 ? "none" : badges.map((b) => `${b.label} (${b.tone})`).join(", ");
    lines.push(
      "**Top IP Role Fits:**",
      joinOr(entry.roleFits.ip.slice(0, ROLE_FITS_PER_LINE), fitText, " | "),
      "",
      "**Top OOP Role Fits:**",
      joinOr(entry.roleFits.oop.slice(0, ROLE_FITS_PER_LINE), fitText, " | "),
      "",
      `**Moneyball:** Value Score ${valueScore} | Badges: ${badgeText}`,
      "",
      "**Top Style Fits:** " +
        joinOr(entry.styleFits.slice(0, STYLE_FITS_PER_LINE), (s) => `${s.name} ${s.pct}%`, " | "),
      "",
    );
  }
  lines.push("---", "");
}

function tableRow(cells: readonly (string | number)[]): string {
  return `| ${cells.join(" | ")} |`;
}

function markdownTeam(lines: string[], team: TeamAggregates): void {
  const { bestXi, gaps } = team;
  const listOrNone = (slots: readonly string[]) => (slots.length === 0 ? "none" : slots.join(", "));
  lines.push(
    "## Team Aggregates",
    "",
    `**Scope:** ${team.scope} | **Players:** ${team.playerCount}`,
    "",
    `### Best XI (${bestXi.formation})`,
    "",
    `IP Score: ${bestXi.ipScore} | OOP Score: ${bestXi.oopScore}`,
    "",
    "| Slot | Player | IP Role | OOP Role |",
    "|------|--------|---------|----------|",
    ...bestXi.slots.map((s) => tableRow([s.slot, s.player, s.ipRole, s.oopRole])),
    "",
    "### Coverage Gaps",
    "",
    `**Weak IP slots:** ${listOrNone(gaps.weakIp)}`,
    `**Weak OOP slots:** ${listOrNone(gaps.weakOop)}`,
    "",
  );
  for (const phase of ["IP", "OOP"] as const) {
    lines.push(
      `### Top Coverage per Role (${phase})`,
      "",
      "| Role | Top Player | Pct |",
      "|------|-----------|-----|",
      ...team.coverageTopPerRole
        .filter((entry) => entry.phase === phase)
        .slice(0, COVERAGE_ROWS)
        .map((entry) => tableRow([entry.roleName, entry.topPlayer, `${entry.topPct}%`])),
      "",
    );
  }
}

function* markdownReport(
  options: ExportOptions,
  content: ReportContent,
  parts: string[],
): Generator<number, string[]> {
  const { entries, team } = content;
  const head: string[] = [
    PREAMBLE,
    "",
    "# Quorvane Export",
    "",
    `**Mode:** ${options.mode} | **View:** ${options.view} | **Players:** ${entries.length} | ` +
      `**Provenance:** ${options.reader.rangeProvenance()} | **Currency:** ${options.currency}`,
    "",
    "## Legend",
    "",
    "| Key | Meaning |",
    "|-----|---------|",
    ...MARKDOWN_LEGEND.map(([key, meaning]) => tableRow([`\`${key}\``, meaning])),
    "",
    "## Players",
    "",
  ];
  // The lines of the document joined by line feeds, a group of them per part.
  parts.push(head.join("\n"));
  for (let i = 0; i < entries.length; i++) {
    const lines: string[] = [];
    markdownPlayer(lines, entries[i]!);
    parts.push("\n" + lines.join("\n"));
    if ((i + 1) % STEP_PLAYERS === 0) yield (i + 1) / entries.length;
  }
  if (team) {
    const lines: string[] = [];
    markdownTeam(lines, team);
    parts.push("\n" + lines.join("\n"));
  }
  return parts;
}

/** What every format of a report says: each player's entry, and the team's aggregates. */
export interface ReportContent {
  readonly entries: readonly PlayerEntry[];
  readonly team: TeamAggregates | null;
}

/**
 * The content of the report of the given players, a few hundred players at a time (yielding the
 * share done). The exported players are also the peer group of every value score in it, and one
 * provider rates every role fit of the export.
 */
export function* reportContentSteps(options: ExportOptions): Generator<number, ReportContent> {
  const exported =
    options.topN === undefined
      ? [...options.players]
      : options.players.slice(0, Math.max(0, options.topN));
  const provider = options.provider ?? new RoleFitProvider();
  const includeCalc = options.includeCalc ?? true;
  const peers = includeCalc ? new ValuePeerGroup(exported, provider) : null;
  if (peers) for (const steps = peers.prepare(); !steps.next().done;) yield 0;
  let team: TeamAggregates | null = null;
  if (options.view === "team" || options.view === "nation") {
    const steps = teamAggregateSteps(exported, options.view, provider);
    for (let next = steps.next(); ; next = steps.next()) {
      if (next.done) {
        team = next.value;
        break;
      }
      yield 0;
    }
  }
  const entries: PlayerEntry[] = [];
  let entryProvider = providerForStep(provider);
  for (const player of exported) {
    entries.push(playerEntry(player, options, entryProvider, peers));
    if (entries.length % STEP_PLAYERS === 0) {
      entryProvider = providerForStep(provider);
      yield entries.length / exported.length;
    }
  }
  return { entries, team };
}

/**
 * The provider that rates one step's entries: the entries keep only a summary of each fit, so
 * a provider of our own kind is renewed every step and the fits go with it, young, instead of
 * piling up by the million for the garbage collector to move while the report is built. The
 * same fits, the same numbers; a provider of another kind is used as it is.
 */
function providerForStep(provider: RoleFitService): RoleFitService {
  if (!(provider instanceof RoleFitProvider)) return provider;
  const fresh = new RoleFitProvider(provider.userRoles);
  const table = fitTableOf(provider);
  if (table) attachFitTable(fresh, table);
  return fresh;
}

/**
 * The report's text in parts (joined, the whole text), from its content, in `options.format`.
 * The parts are written into `parts` as they are made and it is what the steps return: a caller
 * may take written parts out of it between steps.
 */
export function reportTextSteps(
  options: ExportOptions,
  content: ReportContent,
  parts: string[] = [],
): Generator<number, string[]> {
  return options.format === "markdown"
    ? markdownReport(options, content, parts)
    : jsonReport(options, content, parts);
}

/** The report of the given players as a JSON or markdown text, all at once. */
export function exportReport(options: ExportOptions): string {
  return drain(reportTextSteps(options, drain(reportContentSteps(options)))).join("");
}
