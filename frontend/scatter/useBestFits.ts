// Every listed player's best in-possession role fit, so the scatter agrees with the profile.
// With the built-in roles only, the percentages come from the list's fit table, which the store
// fills in the background after a read: the scatter waits for it (pressing it forward) and then
// looks every player up. Beside the user's own roles there is no table: each player is rated
// through the store's provider a slice at a time between frames, and kept while it lives.
import { useEffect, useMemo, useState } from "react";
import { fitTableOf, type FitTable } from "../analytics/fitTable.ts";
import { bestFitOfPhase, type RoleFitService } from "../analytics/roleFit.ts";
import type { Player } from "../data/player.ts";
import { runInBackground } from "../state/background.ts";

const rated = new WeakMap<RoleFitService, WeakMap<Player, number>>();

function ratingsOf(provider: RoleFitService): WeakMap<Player, number> {
  let ratings = rated.get(provider);
  if (!ratings) rated.set(provider, (ratings = new WeakMap()));
  return ratings;
}

function rate(player: Player, provider: RoleFitService, ratings: WeakMap<Player, number>) {
  const pct = bestFitOfPhase(player, "IP", provider)?.pct ?? NaN;
  ratings.set(player, pct);
  return pct;
}

function fromTable(players: readonly Player[], table: FitTable): Float64Array {
  const values = new Float64Array(players.length);
  for (let i = 0; i < players.length; i++) {
    values[i] = table.bestFamiliar(players[i]!, "IP") ?? NaN;
  }
  return values;
}

// The column once every player is rated, else null. A short list is rated at once.
export function bestFitColumn(
  players: readonly Player[],
  provider: RoleFitService,
): Float64Array | null {
  const table = fitTableOf(provider);
  if (table) return table.complete ? fromTable(players, table) : null;
  const ratings = ratingsOf(provider);
  let missing = 0;
  for (const player of players) if (!ratings.has(player)) missing++;
  if (missing > 1500) return null;
  return Float64Array.from(
    players,
    (player) => ratings.get(player) ?? rate(player, provider, ratings),
  );
}

const sliceMs = 24;

// Rates the players the provider has not rated yet, a slice at a time; `report` hears the share
// done after each slice. Returns the cancel.
function rateInSlices(
  players: readonly Player[],
  provider: RoleFitService,
  report: (done: number, finished: boolean) => void,
): () => void {
  const ratings = ratingsOf(provider);
  let next = 0;
  let timer: ReturnType<typeof setTimeout>;
  const work = () => {
    const until = performance.now() + sliceMs;
    while (next < players.length && performance.now() < until) {
      for (const end = Math.min(players.length, next + 200); next < end; next++) {
        const player = players[next]!;
        if (!ratings.has(player)) rate(player, provider, ratings);
      }
    }
    const finished = next >= players.length;
    report(next / players.length, finished);
    if (!finished) timer = setTimeout(work, 0);
  };
  timer = setTimeout(work, 0);
  return () => clearTimeout(timer);
}

// The column, or while it is being worked out the share of the players rated so far (null
// while the fit table is being finished).
export function useBestFits(
  players: readonly Player[],
  provider: RoleFitService,
  wanted: boolean,
): { column: Float64Array | null; done: number | null } {
  const [progress, setProgress] = useState({ players, provider, done: 0, finished: false });
  const current = progress.players === players && progress.provider === provider;
  const finished = current && progress.finished;
  const fits = useMemo(
    () => (wanted ? bestFitColumn(players, provider) : null),
    // Worked out again once the background rating has finished.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [players, provider, wanted, finished],
  );

  useEffect(() => {
    if (!wanted || fits !== null) return;
    const report = (done: number, finished: boolean) =>
      setProgress({ players, provider, done, finished });
    const table = fitTableOf(provider);
    if (!table) return rateInSlices(players, provider, report);
    // Ahead of the store's own work on the table; both step the same rows.
    const job = runInBackground(table.fill(), {
      urgent: true,
      sliceMs,
      onDone: () => report(1, true),
    });
    return () => job.cancel();
  }, [players, provider, wanted, fits]);

  const table = fitTableOf(provider) !== undefined;
  return { column: fits, done: table ? null : current ? progress.done : 0 };
}
