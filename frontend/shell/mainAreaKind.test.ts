import { describe, expect, it } from "vitest";
import { SampleReader } from "../data/sample.ts";
import { mainAreaKind, type MainAreaInputs } from "./mainAreaKind.ts";
const players = new SampleReader().getPlayers();

describe("main area", () => {
  const base: MainAreaInputs = {
    connState: "connected",
    source: { players },
    mode: "scout",
    view: "team",
  };
  it.each([
    [{ connState: "connecting" }, "startup"],
    [{ connState: "no-game" }, "no-game"],
    [{ connState: "error" }, "error"],
    [{ source: { players: [] } }, "no-players"],
    [{ mode: "moneyball", view: "player" }, "scout-board"],
    [{ mode: "moneyball", view: "nation" }, "scout-board"],
    [{ view: "player" }, "player"],
    [{ view: "team" }, "table"],
    [{ view: "nation" }, "table"],
    [{ view: "progress" }, "progress"],
    [{ view: "progress", mode: "moneyball" }, "progress"],
    [{ view: "progress", connState: "no-game" }, "progress"],
    [{ view: "progress", source: { players: [] } }, "progress"],
    [{ view: "scatter" }, "scatter"],
    [{ view: "scatter", mode: "moneyball" }, "scatter"],
    [{ view: "scatter", source: { players: [] } }, "no-players"],
    [{ connState: "idle" }, "table"],
  ] as [Partial<MainAreaInputs>, string][])("%j shows %s", (change, kind) => {
    expect(mainAreaKind({ ...base, ...change })).toBe(kind);
  });
});
