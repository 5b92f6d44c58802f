// The history commands of the back end: the kept reads, the difference of two, one player's
// series.
import type { HistoryDiff, HistoryRead, PlayerSeries } from "../data/history.ts";
import type { QuorvaneBridge } from "../transport/bridge.ts";

export const listReads = (bridge: QuorvaneBridge) =>
  bridge.invoke<HistoryRead[]>("history_list", {});
export const diffReads = (bridge: QuorvaneBridge, from: number, to: number) =>
  bridge.invoke<HistoryDiff>("history_diff", { from, to });
export const playerSeries = (bridge: QuorvaneBridge, uid: number) =>
  bridge.invoke<PlayerSeries>("history_player", { uid });
