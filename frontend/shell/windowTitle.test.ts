import { describe, expect, it } from "vitest";
import { makePlayer } from "../data/testPlayers.ts";
import type { ConnState } from "../state/store.ts";
import { windowTitle } from "./windowTitle.ts";

const players = (count: number) => Array.from({ length: count }, (_, i) => makePlayer(i + 1, 10));

describe("windowTitle", () => {
  it.each<[string, ConnState, "live" | "sample", number, string]>([
    ["a shown read", "connected", "live", 30000, "Quorvane — 30,000 players"],
    ["a read of one", "connected", "live", 1, "Quorvane — 1 player"],
    ["a read still running", "connecting", "live", 4000, "Quorvane"],
    ["a read of nobody", "connected", "live", 0, "Quorvane"],
    ["the sample squad", "idle", "sample", 24, "Quorvane"],
    ["no game", "no-game", "live", 0, "Quorvane"],
  ])("%s", (_label, connState, kind, count, title) => {
    expect(windowTitle({ connState, source: { kind, players: players(count) } })).toBe(title);
  });
});
