// A table's sort: which column, which way, and what a header click does to it. Every table of
// the front end sorts this way; each says which way a newly chosen column starts.
import type { SortDirection } from "./sort.ts";

export interface TableSort<Key extends string = string> {
  key: Key;
  direction: SortDirection;
}

// The player table's order until a header is clicked.
export const initialSort: TableSort = { key: "best", direction: "asc" };

// The active column flips direction; any other column becomes active, starting `first`.
export function nextSort<Key extends string>(
  current: TableSort<Key>,
  clicked: Key,
  first: SortDirection = "asc",
): TableSort<Key> {
  if (current.key === clicked) {
    return { key: clicked, direction: current.direction === "asc" ? "desc" : "asc" };
  }
  return { key: clicked, direction: first };
}

export function headerText(label: string, key: string, sort: TableSort): string {
  if (key !== sort.key) return label;
  return `${label} ${sort.direction === "asc" ? "▲" : "▼"}`;
}
