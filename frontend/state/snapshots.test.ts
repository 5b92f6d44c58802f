import { IDBFactory } from "fake-indexeddb";
import { afterEach, describe, expect, it, vi } from "vitest";
import { SampleReader } from "../data/sample.ts";
import { saveSnapshot, type Snapshot } from "./snapshots.ts";

function request<T>(req: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error ?? new Error("request failed"));
  });
}

async function readBack(factory: IDBFactory) {
  const db = await request(factory.open("quorvane"));
  try {
    const store = db.transaction("snapshots").objectStore("snapshots");
    return {
      version: db.version,
      stores: [...db.objectStoreNames],
      keyPath: store.keyPath,
      autoIncrement: store.autoIncrement,
      indexes: [...store.indexNames],
      records: (await request(store.getAll())) as Snapshot[],
    };
  } finally {
    db.close();
  }
}

const players = new SampleReader().getPlayers();

describe("saveSnapshot", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("creates the database on a clean profile and stores the players whole", async () => {
    const factory = new IDBFactory();
    await saveSnapshot({ takenAt: 1000, rangeProvenance: "approx", players }, factory);
    const stored = await readBack(factory);
    expect(stored).toMatchObject({
      version: 1,
      stores: ["snapshots"],
      keyPath: "takenAt",
      autoIncrement: false,
      indexes: [],
    });
    expect(stored.records).toEqual([{ takenAt: 1000, rangeProvenance: "approx", players }]);
  });

  it("keeps one record per moment, the later replacing the earlier", async () => {
    const factory = new IDBFactory();
    await saveSnapshot({ takenAt: 1000, rangeProvenance: "approx", players }, factory);
    await saveSnapshot({ takenAt: 2000, rangeProvenance: "faithful", players: [] }, factory);
    expect((await readBack(factory)).records.map((r) => r.takenAt)).toEqual([1000, 2000]);

    await saveSnapshot(
      { takenAt: 1000, rangeProvenance: "approx", players: players.slice(0, 2) },
      factory,
    );
    const records = (await readBack(factory)).records;
    expect(records).toHaveLength(2);
    expect(records[0]!.players.map((p) => p.uid)).toEqual([100000, 100001]);
    expect(records[1]!.players).toEqual([]);
  });

  it("closes its connection, so nothing blocks a later upgrade", async () => {
    const factory = new IDBFactory();
    await saveSnapshot({ takenAt: 1, rangeProvenance: "approx", players: [] }, factory);
    const upgrade = factory.open("quorvane", 2);
    const blocked = vi.fn();
    upgrade.onblocked = blocked;
    (await request(upgrade)).close();
    expect(blocked).not.toHaveBeenCalled();
  });

  it("fails when the database is newer than it knows", async () => {
    const factory = new IDBFactory();
    (await request(factory.open("quorvane", 3))).close();
    await expect(
      saveSnapshot({ takenAt: 1, rangeProvenance: "approx", players: [] }, factory),
    ).rejects.toMatchObject({ name: "VersionError" });
  });

  it("fails when a record cannot be copied", async () => {
    const factory = new IDBFactory();
    const odd = {
      takenAt: 5,
      rangeProvenance: "approx",
      players: [() => 0],
    } as unknown as Snapshot;
    await expect(saveSnapshot(odd, factory)).rejects.toMatchObject({ name: "DataCloneError" });
  });

  it("uses the web view's IndexedDB by default and fails without one", async () => {
    const factory = new IDBFactory();
    vi.stubGlobal("indexedDB", factory);
    await saveSnapshot({ takenAt: 7, rangeProvenance: "approx", players: [] });
    expect((await readBack(factory)).records).toHaveLength(1);
    vi.stubGlobal("indexedDB", undefined);
    await expect(
      saveSnapshot({ takenAt: 8, rangeProvenance: "approx", players: [] }),
    ).rejects.toThrow("IndexedDB");
  });
});
