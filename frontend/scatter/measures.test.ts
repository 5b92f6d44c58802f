import { describe, expect, it } from "vitest";
import type { KnowledgeMap } from "../data/player.ts";
import { playerBestPosition } from "../data/positions.ts";
import { SampleReader } from "../data/sample.ts";
import { makePlayer } from "../data/testPlayers.ts";
import {
  availableMeasures,
  axesInMode,
  defaultAxes,
  groupColumn,
  measureColumn,
  positionGroups,
} from "./measures.ts";

describe("scatter measures", () => {
  it.each([
    ["scout", 51, { x: "age", y: "bestFit" }],
    ["full", 54, { x: "age", y: "pa" }],
    ["moneyball", 54, { x: "age", y: "pa" }],
  ] as const)("%s mode offers %i measures and defaults to %j", (mode, count, axes) => {
    const labels = availableMeasures(mode).map((measure) => measure.label);
    expect(labels).toHaveLength(count);
    expect(labels.slice(0, 4)).toEqual(["Age", "Value", "Height", "Best role fit"]);
    expect(labels.includes("PA − CA")).toBe(mode !== "scout");
    expect(labels.includes("CA")).toBe(mode !== "scout");
    expect(labels).toContain("First Touch");
    expect(defaultAxes(mode)).toEqual(axes);
  });

  it("falls back to the mode's defaults for an axis the mode does not offer", () => {
    expect(axesInMode({ x: "Pace", y: "ca" }, "scout")).toEqual({ x: "Pace", y: "bestFit" });
    expect(axesInMode({ x: "paMinusCa", y: "ca" }, "full")).toEqual({ x: "paMinusCa", y: "ca" });
  });

  it("places attributes as the mode shows them, and no value the game did not give", () => {
    const known = makePlayer(1, 12);
    const ranged = makePlayer(2, 14);
    const unread = makePlayer(3, 9, { attributes: { Pace: 0 } });
    const players = [known, ranged, unread];
    const knowledge = (uid: number) =>
      ({ Pace: uid === 2 ? { lo: 12, hi: 16 } : "exact" }) as unknown as KnowledgeMap;
    const column = (mode: "scout" | "full") => [
      ...measureColumn("Pace", players, { mode, knowledge, bestFit: null }),
    ];
    expect(column("full")).toEqual([12, 14, NaN]);
    expect(column("scout")).toEqual([12, NaN, NaN]);
  });

  it("groups players by their best position", () => {
    const at = (code: string) => makePlayer(1, 10, { positionFamiliarity: { [code]: 20, MC: 12 } });
    const { groups } = groupColumn([
      at("GK"),
      at("WBL"),
      at("DMC"),
      at("AMR"),
      at("STC"),
      at("DC"),
    ]);
    expect([...groups].map((g) => positionGroups[g])).toEqual([
      "Goalkeepers",
      "Defenders",
      "Midfielders",
      "Attackers",
      "Attackers",
      "Defenders",
    ]);
  });

  it("takes the group of the best position the other views show, ties and none included", () => {
    const familiarities = [
      { DC: 15, DMC: 15 },
      { AMR: 14, MR: 14, WBR: 14 },
      { STC: 11, GK: 11 },
      { MC: 1 },
      { MC: 0 },
      {},
      { DL: 20, AML: 20, DR: 20 },
    ];
    const players = [
      ...new SampleReader().getPlayers(),
      ...familiarities.map((positionFamiliarity, i) =>
        makePlayer(900 + i, 10, { positionFamiliarity }),
      ),
    ];
    const byText = (player: (typeof players)[number]) => {
      const band = playerBestPosition(player).split(" ")[0];
      const at = { GK: 0, D: 1, WB: 1, DM: 2, M: 2, AM: 3, ST: 3 }[band!];
      return at ?? 255;
    };
    const column = groupColumn(players);
    expect([...column.groups]).toEqual(players.map(byText));
    expect(groupColumn(players)).toBe(column);
  });
});
