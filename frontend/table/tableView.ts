// The table's columns as the user chose them, shared by the table and the CSV export, and the
// table's current order, which the CSV export follows.
import { useMemo } from "react";
import { tableColumns, type ColumnDef } from "../data/columns.ts";
import { knowledgeLookup } from "../data/display.ts";
import type { Player } from "../data/player.ts";
import { sortPlayers } from "../data/sort.ts";
import type { AppStore } from "../state/store.ts";
import { playerColumns } from "../data/playerColumns.ts";
import { initialSort, type TableSort } from "../common/tableSort.ts";
import { useAppStore } from "../state/useAppStore.ts";

type ColumnInputs = Pick<AppStore, "currency" | "tableColumns" | "mode" | "reader">;

export function currentColumns(state: ColumnInputs): ColumnDef[] {
  return tableColumns(playerColumns(state.currency), state.tableColumns, {
    mode: state.mode,
    knowledge: knowledgeLookup(state.reader),
  });
}

export function useTableColumns(): ColumnDef[] {
  const currency = useAppStore((s) => s.currency);
  const chosen = useAppStore((s) => s.tableColumns);
  const mode = useAppStore((s) => s.mode);
  const reader = useAppStore((s) => s.reader);
  return useMemo(
    () => currentColumns({ currency, tableColumns: chosen, mode, reader }),
    [currency, chosen, mode, reader],
  );
}

// The sort of the table on screen; the table's own default while none is.
let shownSort: TableSort = initialSort;

export function publishTableSort(sort: TableSort): void {
  shownSort = sort;
}

export function sortedLikeTable(
  players: readonly Player[],
  columns: readonly ColumnDef[],
): Player[] {
  const column = columns.find((c) => c.key === shownSort.key) ?? columns[0];
  return column ? sortPlayers(players, column.sortVal, shownSort.direction) : [...players];
}
