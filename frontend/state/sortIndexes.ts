// The table's sort indexes of the current players list, one per column, built in the background
// for the columns shown when a list arrives and on the spot for any other column clicked.
import type { ColumnDef } from "../data/columns.ts";
import type { Player } from "../data/player.ts";
import { userCollator } from "../data/sort.ts";
import { buildSortIndex, listPositions, type SortIndex } from "../data/sortIndex.ts";
import { runInBackground, type BackgroundJob } from "./background.ts";

export class SortIndexes {
  #players: readonly Player[] | null = null;
  #positions: () => Map<Player, number> = listPositions([]);
  #jobs = new Map<string, { column: ColumnDef; job: BackgroundJob<SortIndex> }>();

  // A column is known by its key and its sort value: a mode or currency that changes how a
  // column sorts gives it a new function and so a new index.
  #entry(players: readonly Player[], column: ColumnDef, urgent = false) {
    if (players !== this.#players) {
      for (const { job } of this.#jobs.values()) job.cancel();
      this.#jobs = new Map();
      this.#players = players;
      this.#positions = listPositions(players);
    }
    let entry = this.#jobs.get(column.key);
    if (entry?.column.sortVal !== column.sortVal) {
      entry?.job.cancel();
      const steps = buildSortIndex(players, column.sortVal, userCollator(), this.#positions);
      entry = { column, job: runInBackground(steps, { urgent }) };
      this.#jobs.set(column.key, entry);
    }
    return entry;
  }

  /**
   * Starts the indexes of the given columns in the background, ahead of the work already waiting
   * (the list's scoring): the table is what a new list shows first.
   */
  prepare(players: readonly Player[], columns: readonly ColumnDef[]): void {
    for (const column of columns) if (column.sortable) this.#entry(players, column, true);
  }

  /** The column's index of the list, finished now if it is not ready. */
  get(players: readonly Player[], column: ColumnDef): SortIndex {
    return this.#entry(players, column).job.finish();
  }
}
