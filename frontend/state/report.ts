// The report of what the store shows, in the three export formats: JSON and Markdown of the
// visible players, and a CSV of the table's own columns in the table's order (of the compared
// players while the comparison is open).
import { exportReport } from "../analytics/export.ts";
import { RoleFitProvider } from "../analytics/roleFit.ts";
import { userRoleDefinitions } from "../analytics/userRoles.ts";
import { csvText } from "../data/csv.ts";
import type { AppStore } from "./store.ts";

export type ExportFormat = "json" | "markdown" | "csv";

export function reportText(state: AppStore, format: ExportFormat): string {
  const { currency, reader } = state.source;
  const { derived } = state;
  if (format === "csv") {
    const players = state.compareOpen
      ? derived.comparedPlayers(state)
      : derived.sortedPlayers(state);
    return csvText(players, derived.tableColumns(state), currency);
  }
  return exportReport({
    players: derived.visiblePlayers(state),
    reader,
    mode: state.mode,
    // Progress lists the kept reads and the scatter draws the table's list: both export the table.
    view: state.view === "progress" || state.view === "scatter" ? "team" : state.view,
    currency,
    format,
    // A provider of its own for each export, rating the user's roles beside the built-in ones.
    provider: new RoleFitProvider(userRoleDefinitions(state.userRoles)),
  });
}
