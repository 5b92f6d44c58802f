// What the scatter reads of a list before its first drawing (each player's group and offsets,
// the columns of the default axes) is worked out once the page is idle after a read, as the
// chart's code is fetched, so that opening the view finds it ready. The work is the same the
// view would do; it only happens earlier, and only for a list that is still shown then.
import type { Player } from "../data/player.ts";
import { appStore } from "../state/store.ts";
import { groupColumn, measureColumn } from "./measures.ts";
import { offsetsOf } from "./points.ts";

export function warmUp(players: readonly Player[]): void {
  offsetsOf(groupColumn(players).uids);
  const context = { mode: "full", knowledge: () => null, bestFit: null } as const;
  for (const key of ["age", "pa"] as const) measureColumn(key, players, context);
}

// From the first idle moment after each finished read on.
export function warmUpAfterReads(): void {
  if (typeof requestIdleCallback !== "function") return;
  let seen: readonly Player[] | null = null;
  appStore.subscribe((state) => {
    const players = state.source.players;
    if (players === seen || state.connState === "connecting" || players.length === 0) return;
    seen = players;
    requestIdleCallback(() => {
      if (appStore.getState().source.players === players) warmUp(players);
    });
  });
}
