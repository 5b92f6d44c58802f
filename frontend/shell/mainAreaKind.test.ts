import { describe, expect, it } from "vitest";
import { SampleReader } from "../data/sample.ts";
import type { AppStore } from "../state/store.ts";
import { mainAreaKind, type MainAreaInputs } from "./mainAreaKind.ts";
const players = new SampleReader().getPlayers();

describe("main area", () => {
  const base: MainAreaInputs = { connState: "connected", players, mode: "scout", view: "team" };
  it.each([
    [{ connState: "connecting" }, "startup"],
    [{ connState: "no-game" }, "no-game"],
    [{ connState: "error" }, "error"],
    [{ players: [] }, "no-players"],
    [{ mode: "moneyball", view: "player" }, "scout-board"],
    [{ mode: "moneyball", view: "nation" }, "scout-board"],
    [{ view: "player" }, "player"],
    [{ view: "team" }, "table"],
    [{ view: "nation" }, "table"],
    [{ view: "progress" }, "progress"],
    [{ view: "progress", mode: "moneyball" }, "progress"],
    [{ view: "progress", connState: "no-game" }, "progress"],
    [{ view: "progress", players: [] }, "progress"],
    [{ connState: "idle" }, "table"],
  ] as [Partial<AppStore>, string][])("%j shows %s", (change, kind) => {
    expect(mainAreaKind({ ...base, ...change })).toBe(kind);
  });
});
