// Which screen the main area shows, first match wins. The shell renders the answer in
// MainArea.tsx; views that take over a place (player view, scout board) plug in there.
import type { AppStore, SourceRecord } from "../state/store.ts";

export type MainAreaKind =
  | "startup"
  | "no-game"
  | "error"
  | "no-players"
  | "scatter"
  | "scout-board"
  | "player"
  | "progress"
  | "table";

export type MainAreaInputs = Pick<AppStore, "connState" | "mode" | "view"> & {
  source: Pick<SourceRecord, "players">;
};

export function mainAreaKind(state: MainAreaInputs): MainAreaKind {
  if (state.connState === "connecting") return "startup";
  // The kept reads are there whether or not the game is: Progress never waits for it.
  if (state.view === "progress") return "progress";
  if (state.connState === "no-game") return "no-game";
  if (state.connState === "error") return "error";
  if (state.source.players.length === 0) return "no-players";
  // The scatter draws the list of every mode, the scout board's too.
  if (state.view === "scatter") return "scatter";
  if (state.mode === "moneyball") return "scout-board";
  if (state.view === "player") return "player";
  return "table";
}

// The text under the not-running screen's heading when a read failed without a message.
export const readFailedText = "Could not read the save.";
