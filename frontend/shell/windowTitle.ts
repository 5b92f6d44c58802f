// The window's title: the product's name, and once a read is shown how many players it holds.
import type { AppStore } from "../state/store.ts";
import { groupDigits } from "./startupText.ts";

export const productTitle = "Quorvane";

export type WindowTitleInputs = Pick<AppStore, "connState"> & {
  source: Pick<AppStore["source"], "kind" | "players">;
};

export function windowTitle(state: WindowTitleInputs): string {
  const { kind, players } = state.source;
  if (state.connState !== "connected" || kind !== "live" || players.length === 0)
    return productTitle;
  const noun = players.length === 1 ? "player" : "players";
  return `${productTitle} — ${groupDigits(players.length)} ${noun}`;
}
