import { describe, expect, it } from "vitest";
import { LiveReader } from "./live.ts";
import { visibleAttributeNames } from "../data/player.ts";
import { wireRecord, wireRecords } from "../data/test-support.ts";
import { ScriptedBridge } from "./test-support.ts";

describe("LiveReader", () => {
  const result = (extra: object = {}) => ({
    players: wireRecords(3, 10),
    provenance: "approx",
    currency: "EUR",
    count: 99,
    ...extra,
  });

  it("starts empty with approx ranges in pounds", () => {
    const reader = new LiveReader(new ScriptedBridge([]));
    expect(reader.getPlayers()).toEqual([]);
    expect(reader.rangeProvenance()).toBe("approx");
    expect(reader.currency).toBe("GBP");
    expect(() => reader.getKnowledge(10)).toThrow(/unknown uid 10$/);
  });

  it("loads the result's players in order with exact knowledge of every attribute", async () => {
    const bridge = new ScriptedBridge([{ result: result({ provenance: "faithful" }) }]);
    const reader = new LiveReader(bridge);
    await reader.load();
    expect(bridge.log).toEqual(["invoke read_players"]);
    expect(reader.getPlayers().map((p) => p.uid)).toEqual([10, 11, 12]);
    expect(reader.getPlayers()[0]!.name).toBe("Player 10");
    expect(reader.rangeProvenance()).toBe("faithful");
    expect(reader.currency).toBe("EUR");
    const knowledge = reader.getKnowledge(12);
    expect(Object.keys(knowledge)).toEqual([...visibleAttributeNames]);
    expect(Object.values(knowledge).every((k) => k === "exact")).toBe(true);
  });

  it("knows even the attributes the record lacked exactly", async () => {
    const reader = new LiveReader(
      new ScriptedBridge([{ result: { players: [wireRecord({ uid: 3 })], provenance: "approx" } }]),
    );
    await reader.load();
    expect(reader.getPlayers()[0]!.attributes.Eccentricity).toBe(0);
    expect(reader.getKnowledge(3).Eccentricity).toBe("exact");
  });

  it.each([{ currency: undefined }, { currency: null }])(
    "keeps pounds when the result has %o",
    async (extra) => {
      const reader = new LiveReader(new ScriptedBridge([{ result: result(extra) }]));
      await reader.load();
      expect(reader.currency).toBe("GBP");
    },
  );

  it("passes a failure through unchanged and keeps its state", async () => {
    const failure = { message: "OpenProcess(pid=4242) failed: GetLastError = 0x00000005" };
    const bridge = new ScriptedBridge([{ result: result() }, { error: failure }]);
    const reader = new LiveReader(bridge);
    await reader.load();
    const before = reader.getPlayers();
    await expect(reader.load()).rejects.toBe(failure);
    expect(reader.getPlayers()).toBe(before);
    expect(reader.currency).toBe("EUR");
    expect(reader.getKnowledge(10)).toBeDefined();
  });

  it("fails the read when the page has no back end", async () => {
    await expect(new LiveReader().load()).rejects.toThrow("not connected");
  });
});
