// The table's sort: which column, which way, and what a header click does to it.
import type { SortDirection } from "../data/sort.ts";
// Added columns sort too, so the key is any column's key.
type ColumnKey = string;

export interface TableSort {
  key: ColumnKey;
  direction: SortDirection;
}

export const initialSort: TableSort = { key: "best", direction: "asc" };

// The active column flips direction; any other column becomes active, ascending.
export function nextSort(current: TableSort, clicked: ColumnKey): TableSort {
  if (current.key === clicked) {
    return { key: clicked, direction: current.direction === "asc" ? "desc" : "asc" };
  }
  return { key: clicked, direction: "asc" };
}

export function headerText(label: string, key: ColumnKey, sort: TableSort): string {
  if (key !== sort.key) return label;
  return `${label} ${sort.direction === "asc" ? "▲" : "▼"}`;
}
