// The order of a grid that keeps its sort to itself (the scout board, the Progress list): a
// header click flips the sorted column, or sorts by another one biggest first. What it returns
// is spread into the grid: the rows in order, the sort the header marks, and the header's click.
import { useCallback, useMemo, useState } from "react";
import { nextSort, type TableSort } from "../data/tableSort.ts";

export function useGridSort<Key extends string, Row>(
  rows: readonly Row[],
  initial: TableSort<Key>,
  order: (rows: readonly Row[], sort: TableSort<Key>) => readonly Row[],
) {
  const [sort, setSort] = useState(initial);
  const sorted = useMemo(() => order(rows, sort), [order, rows, sort]);
  const onSort = useCallback((key: Key) => setSort((s) => nextSort(s, key, "desc")), []);
  return { rows: sorted, sort, onSort };
}
