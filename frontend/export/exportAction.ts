// Export of the visible players as a report: to the clipboard when the page may write there,
// otherwise as a downloaded file. The caller learns which way the text went, so the button can
// say "Copied" only when it was copied.
import { exportReport } from "../analytics/export.ts";
import { byteOrderMark, csvText } from "../data/csv.ts";
import { LiveReader } from "../state/live.ts";
import type { Player, PlayerSource } from "../data/player.ts";
import { visiblePlayers, type AppStore } from "../state/store.ts";
import { currentColumns, sortedLikeTable } from "../table/tableView.ts";

export type ExportFormat = "json" | "markdown" | "csv";
export type ExportOutcome = "copied" | "saved";

export interface ExportTarget {
  clipboard?: { writeText(text: string): Promise<void> } | null;
  download(text: string, fileName: string, type: string): void;
}

const files: Record<ExportFormat, { extension: string; type: string }> = {
  json: { extension: "json", type: "application/json" },
  markdown: { extension: "md", type: "text/markdown" },
  csv: { extension: "csv", type: "text/csv;charset=utf-8" },
};

export function downloadText(text: string, fileName: string, type: string): void {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const link = document.createElement("a");
  link.href = url;
  link.download = fileName;
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
  // The download has taken its copy once the click has been handled.
  setTimeout(() => URL.revokeObjectURL(url), 10_000);
}

function pageTarget(): ExportTarget {
  return { clipboard: globalThis.navigator?.clipboard ?? null, download: downloadText };
}

// The CSV holds the table's own columns in the table's order: the visible players, or the
// compared ones while the comparison is open.
function csvReport(state: AppStore): string {
  const columns = currentColumns(state);
  if (state.compareOpen) {
    const compared = state.compareUids
      .map((uid) => state.players.find((player) => player.uid === uid))
      .filter((player): player is Player => player !== undefined);
    return csvText(compared, columns, state.currency);
  }
  return csvText(sortedLikeTable(visiblePlayers(state), columns), columns, state.currency);
}

// Between the end of a live stream and the read's result the store already shows the live
// players while its source is still the previous one; they are known exactly all the same.
function sourceFor(state: AppStore): PlayerSource {
  if (state.source !== "live" || state.reader instanceof LiveReader) return state.reader;
  const streamed = new LiveReader();
  streamed.adopt(state.players);
  return streamed;
}

export function reportText(state: AppStore, format: ExportFormat): string {
  if (format === "csv") return csvReport(state);
  return exportReport({
    players: visiblePlayers(state),
    reader: sourceFor(state),
    mode: state.mode,
    // The Progress view lists the kept reads, not players: its export is the table's.
    view: state.view === "progress" ? "team" : state.view,
    currency: state.currency,
    format,
  });
}

export async function deliverText(
  text: string,
  format: ExportFormat,
  target: ExportTarget = pageTarget(),
): Promise<ExportOutcome> {
  if (target.clipboard) {
    try {
      await target.clipboard.writeText(text);
      return "copied";
    } catch {
      // Permission refused or no focus: the file below carries the text instead.
    }
  }
  const { extension, type } = files[format];
  // A saved CSV file starts with the byte-order mark so spreadsheets read its accents right;
  // pasted text needs none.
  const file = format === "csv" ? byteOrderMark + text : text;
  target.download(file, `quorvane-export.${extension}`, type);
  return "saved";
}

export const outcomeCaption: Record<ExportOutcome, string> = {
  copied: "Copied ✓",
  saved: "Saved ✓",
};

export const captionMs = 1500;
