import { describe, expect, it } from "vitest";
import { loadShortlist, saveShortlist, shortlistStorageKey } from "./shortlist.ts";
import { createAppStore, visiblePlayers } from "../state/store.ts";
import { MemoryStorage, ScriptedBridge, wireRecords } from "./test-support.ts";
import { defaultFilters } from "./filters.ts";

describe("shortlist storage", () => {
  it("keeps uids under a versioned key", () => {
    const storage = new MemoryStorage();
    saveShortlist([7, 4294967295], () => storage);
    expect(JSON.parse(storage.items.get(shortlistStorageKey)!)).toEqual({
      version: 1,
      data: [7, 4294967295],
    });
    expect(loadShortlist(() => storage)).toEqual([7, 4294967295]);
  });

  it.each([
    ["missing", null, []],
    ["not JSON", "[1,", []],
    ["a bare list from no version", "[1,2]", []],
    ["another version", '{"version":2,"data":[1]}', []],
    ["data not a list", '{"version":1,"data":{"1":true}}', []],
    ["odd entries and repeats", '{"version":1,"data":[3,"4",-1,2.5,3,null,4294967296,9]}', [3, 9]],
  ])("reads %s sensibly", (_label, text, uids) => {
    const storage = new MemoryStorage();
    if (text !== null) storage.setItem(shortlistStorageKey, text);
    expect(loadShortlist(() => storage)).toEqual(uids);
  });
});

describe("shortlist in the store", () => {
  it("survives a new player list and a restart, and filters to the starred players", async () => {
    const storage = new MemoryStorage();
    const reads = [
      { result: { players: wireRecords(3, 10), provenance: "approx", currency: "GBP", count: 3 } },
      { result: { players: wireRecords(4, 10), provenance: "approx", currency: "GBP", count: 4 } },
    ];
    const bridge = new ScriptedBridge(reads);
    const store = createAppStore({
      bridge: () => bridge,
      saveSnapshot: async () => {},
      storage: () => storage,
    });
    await store.getState().connect();
    store.getState().toggleShortlist(12);
    store.getState().toggleShortlist(13);
    store.getState().toggleShortlist(10);
    store.getState().toggleShortlist(13);
    expect(store.getState().shortlist).toEqual([12, 10]);

    await store.getState().connect();
    store.getState().setFilters({ ...defaultFilters(), shortlisted: true });
    expect(visiblePlayers(store.getState()).map((p) => p.uid)).toEqual([10, 12]);

    const restarted = createAppStore({ storage: () => storage });
    expect(restarted.getState().shortlist).toEqual([12, 10]);
  });
});
