// The back end's development history: the stored reads, the changes between two of them and one
// player's series, and the pure functions the views use on them.

export interface HistoryRead {
  id: number;
  takenAt: number;
  saveKey: number;
  year: number;
  count: number;
}

export interface Change {
  before: number;
  after: number;
}

export interface ChangedPlayer {
  uid: number;
  name: string | null;
  ca: Change;
  pa: Change;
  value: Change;
  attributes: Record<string, Change>;
}

export interface PlayerSummary {
  uid: number;
  name: string | null;
  ca: number;
  pa: number;
  value: number;
}

export interface HistoryDiff {
  from: number;
  to: number;
  changed: ChangedPlayer[];
  appeared: PlayerSummary[];
  left: PlayerSummary[];
  counts: { changed: number; appeared: number; left: number };
}

export interface SeriesPoint {
  readId: number;
  takenAt: number;
  ca: number;
  pa: number;
  value: number;
  attributes: Record<string, number>;
}

export interface PlayerSeries {
  uid: number;
  name: string | null;
  saveKey: number | null;
  series: SeriesPoint[];
}

// The text shown when the history cannot be read and the back end did not say why.
export const historyFailedText = "The history could not be read.";

// The reads to compare when the user has chosen none: the latest two of the newest read's save,
// older first; null when that save has fewer than two reads.
export function defaultPair(reads: readonly HistoryRead[]): { from: number; to: number } | null {
  const newest = reads.reduce<HistoryRead | null>(
    (best, r) => (best === null || r.id > best.id ? r : best),
    null,
  );
  if (newest === null) return null;
  const ofSave = reads.filter((r) => r.saveKey === newest.saveKey).sort((a, b) => b.id - a.id);
  const [to, from] = ofSave;
  return to && from ? { from: from.id, to: to.id } : null;
}

export type ProgressSort = "ca" | "pa" | "value" | "attribute";

export interface ProgressRow {
  uid: number;
  name: string | null;
  caChange: number;
  paChange: number;
  valueChange: number;
  // The attribute that moved most (by size, then name), or null when only other fields moved.
  biggestAttribute: { name: string; change: number } | null;
}

export function progressRows(changed: readonly ChangedPlayer[]): ProgressRow[] {
  return changed.map((p) => {
    let biggest: ProgressRow["biggestAttribute"] = null;
    for (const [name, c] of Object.entries(p.attributes).sort(([a], [b]) =>
      a < b ? -1 : a > b ? 1 : 0,
    )) {
      const change = c.after - c.before;
      if (biggest === null || Math.abs(change) > Math.abs(biggest.change))
        biggest = { name, change };
    }
    return {
      uid: p.uid,
      name: p.name,
      caChange: p.ca.after - p.ca.before,
      paChange: p.pa.after - p.pa.before,
      valueChange: p.value.after - p.value.before,
      biggestAttribute: biggest,
    };
  });
}

const sortKey: Record<ProgressSort, (r: ProgressRow) => number> = {
  ca: (r) => r.caChange,
  pa: (r) => r.paChange,
  value: (r) => r.valueChange,
  attribute: (r) => r.biggestAttribute?.change ?? 0,
};

// Risers first when descending, fallers first when ascending; ties by uid ascending.
export function sortProgress(
  rows: readonly ProgressRow[],
  by: ProgressSort,
  descending: boolean,
): ProgressRow[] {
  const key = sortKey[by];
  return [...rows].sort((a, b) => {
    const d = descending ? key(b) - key(a) : key(a) - key(b);
    return d !== 0 ? d : a.uid - b.uid;
  });
}

// "+3", "−2" (a true minus sign), "±0".
export function signedChange(change: number): string {
  if (change > 0) return `+${change.toLocaleString("en-GB")}`;
  if (change < 0) return `−${(-change).toLocaleString("en-GB")}`;
  return "±0";
}

const readDate = new Intl.DateTimeFormat("en-GB", {
  day: "numeric",
  month: "short",
  year: "numeric",
  hour: "2-digit",
  minute: "2-digit",
});

// How a read is named in the pickers: "Read 4 — 16 Dec 2026, 14:05 · 2027 · 4,000 players".
export function readLabel(read: HistoryRead): string {
  const players = `${read.count.toLocaleString("en-GB")} player${read.count === 1 ? "" : "s"}`;
  const season = read.year > 0 ? ` · ${read.year}` : "";
  return `Read ${read.id} — ${readDate.format(new Date(read.takenAt))}${season} · ${players}`;
}
