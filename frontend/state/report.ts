// The report of what the store shows, in the export formats: JSON and Markdown of the visible
// players, and the table's own columns in the table's order (of the compared players while the
// comparison is open) as a CSV file or tab-separated text. The reports are built in steps the
// page runs between its other work; what they say of each player is worked out once for the
// players, mode and view shown, whichever format asks first, and serves the other format too.
import {
  reportContentSteps,
  reportTextSteps,
  type ExportOptions,
  type ReportContent,
} from "../analytics/export.ts";
import { drain } from "../data/steps.ts";
import { csvParts } from "../data/csv.ts";
import type { AppStore } from "./store.ts";

export type ExportFormat = "json" | "markdown" | "csv" | "tsv";

function tableParts(state: AppStore, format: "csv" | "tsv"): Generator<void, string[]> {
  const { derived } = state;
  const players = state.compareOpen ? derived.comparedPlayers(state) : derived.sortedPlayers(state);
  return csvParts(
    players,
    derived.tableColumns(state),
    state.source.currency,
    format === "csv" ? "," : "\t",
  );
}

function reportOptions(state: AppStore, format: ExportFormat): ExportOptions {
  const { currency, reader } = state.source;
  return {
    players: state.derived.visiblePlayers(state),
    reader,
    mode: state.mode,
    // Progress lists the kept reads and the scatter draws the table's list: both export the table.
    view: state.view === "progress" || state.view === "scatter" ? "team" : state.view,
    currency,
    format,
    // A provider of its own for each export, rating the user's roles beside the built-in ones.
    provider: state.derived.scoring(state).exportProvider(),
  };
}

// The content of the last report, while it is asked for the very same players and settings.
let lastContent: { key: unknown[]; content: ReportContent } | null = null;

const contentKey = (options: ExportOptions) => [
  options.players,
  options.reader,
  options.mode,
  options.view,
  options.currency,
];

/**
 * The report's text in parts (the file's pieces; joined, the whole text), built in steps that
 * yield the share done, from 0 to 1. A JSON or Markdown report writes its parts into `written`
 * as it goes (see reportTextSteps).
 */
export function* reportSteps(
  state: AppStore,
  format: ExportFormat,
  written: string[] = [],
): Generator<number, string[]> {
  if (format === "csv" || format === "tsv") {
    const lines = tableParts(state, format);
    for (let next = lines.next(); ; next = lines.next()) {
      if (next.done) return next.value;
      yield 0;
    }
  }
  const options = reportOptions(state, format);
  // The user's roles are in what the report says of each player.
  const key = [...contentKey(options), state.userRoles];
  let content = lastContent?.key.every((value, i) => value === key[i]) ? lastContent.content : null;
  if (!content) {
    lastContent = null;
    const building = reportContentSteps(options);
    for (let next = building.next(); ; next = building.next()) {
      if (next.done) {
        content = next.value;
        break;
      }
      yield next.value / 2;
    }
    lastContent = { key, content };
  }
  const writing = reportTextSteps(options, content, written);
  for (let next = writing.next(); ; next = writing.next()) {
    if (next.done) return next.value;
    yield 0.5 + next.value / 2;
  }
}

export function reportText(state: AppStore, format: ExportFormat): string {
  return drain(reportSteps(state, format)).join("");
}
