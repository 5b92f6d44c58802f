// Every listed player's best in-possession role fit, rated through the store's role-fit provider
// so the scatter agrees with the profile. A whole save takes a while: it is rated a slice at a
// time between frames, and each player's percentage is kept for as long as his provider lives.
import { useEffect, useMemo, useState } from "react";
import { bestFitOfPhase, type RoleFitService } from "../analytics/roleFit.ts";
import type { Player } from "../data/player.ts";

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

// The column once every player is rated, else null. A short list is rated at once.
function column(players: readonly Player[], provider: RoleFitService): Float64Array | null {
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

// The column, or the share of the players rated so far while it is being worked out.
export function useBestFits(
  players: readonly Player[],
  provider: RoleFitService,
  wanted: boolean,
): { column: Float64Array | null; done: number } {
  const [progress, setProgress] = useState({ players, provider, done: 0, finished: false });
  const current = progress.players === players && progress.provider === provider;
  const finished = current && progress.finished;
  const fits = useMemo(
    () => (wanted ? column(players, provider) : null),
    // Worked out again once the background rating has finished.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [players, provider, wanted, finished],
  );

  useEffect(() => {
    if (!wanted || fits !== null) return;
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
      setProgress({ players, provider, done: next / players.length, finished });
      if (!finished) timer = setTimeout(work, 0);
    };
    timer = setTimeout(work, 0);
    return () => clearTimeout(timer);
  }, [players, provider, wanted, fits]);

  return { column: fits, done: current ? progress.done : 0 };
}
