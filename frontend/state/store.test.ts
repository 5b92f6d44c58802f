import { describe, expect, it, vi } from "vitest";
import { defaultFilters } from "../data/filters.ts";
import { LiveReader } from "./live.ts";
import type { Player } from "../data/player.ts";
import { SampleReader } from "../data/sample.ts";
import type { Snapshot } from "./snapshots.ts";
import { createAppStore, createVisiblePlayers, visiblePlayers, type AppStore } from "./store.ts";
import { MemoryStorage, wireRecords } from "../data/test-support.ts";
import { ScriptedBridge, type ReadScript } from "./test-support.ts";

const notRunning = "Football Manager 26 is not running";
const openFailed = "OpenProcess(pid=4242) failed: GetLastError = 0x00000005";

type Save = (snapshot: Snapshot) => Promise<void>;

function harness(scripts: ReadScript[], saveSnapshot = vi.fn<Save>(async () => {})) {
  const bridge = new ScriptedBridge(scripts);
  const store = createAppStore({
    bridge: () => bridge,
    saveSnapshot,
    now: () => 1_700_000_000_000,
  });
  return { bridge, store, saveSnapshot, state: () => store.getState() };
}

const progress = (phase: string, done: number, total: number) =>
  ["read-progress", { phase, done, total }] as [string, unknown];
const batch = (first: number, count: number) =>
  ["read-batch", { players: wireRecords(count, first) }] as [string, unknown];
const done: [string, unknown] = ["read-done", null];
const result = (first: number, count: number, currency: string | null = "GBP") => ({
  players: wireRecords(count, first),
  provenance: "approx",
  currency,
  count,
});
const uids = (players: readonly Player[]) => players.map((p) => p.uid);
const range = (first: number, count: number) => Array.from({ length: count }, (_, i) => first + i);

describe("AppStore at start-up", () => {
  it("is idle on the sample source with nothing to show", () => {
    const state = createAppStore().getState();
    expect(state).toMatchObject({
      view: "team",
      mode: "scout",
      selectedUid: null,
      search: "",
      filters: defaultFilters(),
      connState: "idle",
      connError: null,
      progress: null,
      readNotice: null,
      source: { kind: "sample", players: [], currency: "GBP" },
    });
    expect(state.source.reader).toBeInstanceOf(SampleReader);
    expect(visiblePlayers(state)).toEqual([]);
  });

  it("replaces single fields through its operations", () => {
    const store = createAppStore();
    const filters = { ...defaultFilters(), age: { max: 21 } };
    const { setView, setMode, select, setSearch, setFilters } = store.getState();
    setView("player");
    setMode("moneyball");
    select(100003);
    setSearch("ale");
    setFilters(filters);
    expect(store.getState()).toMatchObject({
      view: "player",
      mode: "moneyball",
      selectedUid: 100003,
      search: "ale",
    });
    expect(store.getState().filters).toBe(filters);
  });
});

describe("connect", () => {
  it("streams two batches, connects at read-done and installs the reader with the result", async () => {
    const { bridge, store, saveSnapshot, state } = harness([
      {
        events: [
          progress("scanning", 0, 0),
          progress("reading", 512, 2100),
          batch(1, 1000),
          progress("reading", 1536, 2100),
          batch(1001, 500),
          progress("reading", 2100, 2100),
          done,
        ],
        // The result lists the same players sorted differently; the streamed order must win.
        result: { ...result(1, 1500, "EUR"), players: wireRecords(1500, 1).reverse() },
      },
    ]);
    const seen: Partial<AppStore>[] = [];
    store.subscribe((s) =>
      seen.push({
        connState: s.connState,
        source: s.source,
        progress: s.progress,
      }),
    );

    await state().connect();

    expect(bridge.log).toEqual([
      "listen read-progress",
      "listen read-batch",
      "listen read-done",
      "invoke read_players",
      "unlisten read-progress",
      "unlisten read-batch",
      "unlisten read-done",
    ]);
    expect(bridge.listenerCount()).toBe(0);
    expect(seen[0]).toMatchObject({ connState: "connecting", source: { players: [] } });
    expect(seen[0]!.progress).toEqual({ phase: "scanning", done: 0, total: 0 });
    const atDone = seen.find((s) => s.connState === "connected")!;
    // From read-done on, the streamed players come with the live reader that knows them.
    expect(atDone.source!.reader).toBeInstanceOf(LiveReader);
    expect(atDone.source!.kind).toBe("live");
    expect(uids(atDone.source!.players)).toEqual(range(1, 1500));

    const end = state();
    expect(end).toMatchObject({
      connState: "connected",
      connError: null,
      source: { kind: "live", currency: "EUR" },
    });
    expect(end.source.reader).toBeInstanceOf(LiveReader);
    expect(uids(end.source.players)).toEqual(range(1, 1500));
    expect(end.source.players).toBe(atDone.source!.players);
    expect(end.progress).toEqual({ phase: "reading", done: 2100, total: 2100 });
    expect(end.source.reader.getKnowledge(1500).Corners).toBe("exact");
    expect(saveSnapshot).toHaveBeenCalledTimes(1);
    expect(saveSnapshot).toHaveBeenCalledWith({
      takenAt: 1_700_000_000_000,
      rangeProvenance: "approx",
      players: end.source.players,
    });
  });

  it.each([
    ["the back end emits nothing", null],
    ["subscribing fails", "read-done"],
    ["subscribing fails half-way", "read-batch"],
  ])("takes the result's players when %s", async (_label, failListen) => {
    const { bridge, saveSnapshot, state } = harness([{ result: result(40, 3, null) }]);
    bridge.failListen = failListen;
    state().select(7);
    await state().connect();
    expect(state()).toMatchObject({
      connState: "connected",
      selectedUid: null,
      source: { kind: "live", currency: "GBP" },
    });
    expect(uids(state().source.players)).toEqual([40, 41, 42]);
    expect(state().source.reader).toBeInstanceOf(LiveReader);
    expect(saveSnapshot).toHaveBeenCalledWith(
      expect.objectContaining({ players: state().source.players }),
    );
    expect(bridge.listenerCount()).toBe(0);
  });

  it("skips event payloads it cannot read", async () => {
    const { state } = harness([
      {
        events: [
          progress("scanning", 0, 0),
          ["read-progress", null],
          ["read-batch", { players: "none" }],
          ["read-batch", null],
          ["read-batch", { players: [null, ...wireRecords(1, 8)] }],
          done,
        ],
        result: result(8, 1),
      },
    ]);
    await state().connect();
    expect(state().progress).toEqual({ phase: "scanning", done: 0, total: 0 });
    expect(uids(state().source.players)).toEqual([8]);
    expect(state().connState).toBe("connected");
  });

  it("takes the players from the result when its request joined a read already under way", async () => {
    // The shared read began before this page asked: no "scanning", only its later batches.
    const { state, saveSnapshot } = harness([
      {
        events: [progress("reading", 1024, 1500), batch(1001, 500), done],
        result: result(1, 1500),
      },
    ]);
    await state().connect();
    expect(state()).toMatchObject({ connState: "connected", source: { kind: "live" } });
    expect(uids(state().source.players)).toEqual(range(1, 1500));
    expect(saveSnapshot).toHaveBeenCalledTimes(1);
    expect(saveSnapshot).toHaveBeenCalledWith(
      expect.objectContaining({ players: state().source.players }),
    );
  });

  it("connects with an empty list when the read found nobody", async () => {
    const { state, saveSnapshot } = harness([
      { events: [progress("scanning", 0, 0), done], result: result(1, 0) },
    ]);
    await state().connect();
    expect(state()).toMatchObject({ connState: "connected", source: { players: [] } });
    expect(saveSnapshot).toHaveBeenCalledWith(expect.objectContaining({ players: [] }));
  });

  it.each([
    ["the back end's text", notRunning],
    ["an error object in other case", new Error("FM26 is NOT RUNNING right now")],
    ["an object with a message", { message: "game not running" }],
  ])("goes to no-game on %s and leaves connError alone", async (_label, error) => {
    const { state } = harness([
      { error: "earlier failure" },
      { events: [progress("scanning", 0, 0)], error },
    ]);
    await state().connect();
    expect(state()).toMatchObject({ connState: "error", connError: "earlier failure" });
    await state().connect();
    expect(state()).toMatchObject({
      connState: "no-game",
      connError: "earlier failure",
      source: { players: [] },
    });
    expect(state().progress).toEqual({ phase: "scanning", done: 0, total: 0 });
  });

  it.each([
    [openFailed, openFailed],
    [new Error("read failed"), "read failed"],
    [42, "42"],
  ])("goes to error with the message of %o", async (error, message) => {
    const { bridge, state, saveSnapshot } = harness([
      { events: [progress("scanning", 0, 0)], error },
    ]);
    await state().connect();
    expect(state()).toMatchObject({
      connState: "error",
      connError: message,
      source: { kind: "sample" },
    });
    expect(state().source.reader).toBeInstanceOf(SampleReader);
    expect(saveSnapshot).not.toHaveBeenCalled();
    expect(bridge.listenerCount()).toBe(0);
  });

  it("does not repeat a half-failed read's players on retry", async () => {
    const { state } = harness([
      { events: [progress("scanning", 0, 0), batch(1, 1000)], error: "lost the game process" },
      {
        events: [progress("scanning", 0, 0), batch(1, 1000), batch(1001, 500), done],
        result: result(1, 1500),
      },
    ]);
    await state().connect();
    expect(state().connState).toBe("error");
    // The streamed players join the store only with a finished read.
    expect(state().source.players).toEqual([]);
    await state().connect();
    expect(state().connState).toBe("connected");
    expect(uids(state().source.players)).toEqual(range(1, 1500));
  });

  it("ignores a snapshot that cannot be saved, with or without read-done", async () => {
    const failing = vi.fn(() =>
      Promise.reject(new DOMException("The quota has been exceeded.", "QuotaExceededError")),
    );
    const { state } = harness(
      [
        { result: result(1, 2) },
        { events: [progress("scanning", 0, 0), batch(5, 2), done], result: result(5, 2) },
      ],
      failing,
    );
    await state().connect();
    expect(state()).toMatchObject({
      connState: "connected",
      connError: null,
      source: { kind: "live" },
    });
    expect(uids(state().source.players)).toEqual([1, 2]);
    await state().connect();
    expect(state()).toMatchObject({ connState: "connected", connError: null });
    expect(uids(state().source.players)).toEqual([5, 6]);
    expect(failing).toHaveBeenCalledTimes(2);
  });

  it("installs the reader when the result arrives while the snapshot is still being written", async () => {
    let finishSave = () => {};
    const slowSave = vi.fn(() => new Promise<void>((resolve) => (finishSave = resolve)));
    const { bridge, state } = harness(
      [{ events: [progress("scanning", 0, 0), batch(1, 3), done], result: result(1, 3) }],
      slowSave,
    );
    const reading = state().connect();
    // The snapshot is handed over after the first rows, in the background: wait for both.
    await vi.waitFor(() => {
      expect(state().source.reader).toBeInstanceOf(LiveReader);
      expect(slowSave).toHaveBeenCalledTimes(1);
    });
    expect(bridge.listenerCount()).toBe(0);
    finishSave();
    await reading;
    expect(slowSave).toHaveBeenCalledTimes(1);
    expect(state().connState).toBe("connected");
  });

  it("tells of elements the read could not read, keeps its players, and forgets it at the next read", async () => {
    const incomplete = { ...result(1, 3), unread: 143, elements: 146 };
    const { state } = harness([
      // Streamed, with read-done before the result.
      { events: [progress("scanning", 0, 0), batch(1, 3), done], result: incomplete },
      // Only the result: a request that joined a read already under way.
      { result: incomplete },
      { events: [progress("scanning", 0, 0), batch(1, 3), done], result: result(1, 3) },
    ]);
    const text = "143 of 146 elements could not be read; the list may be incomplete";
    await state().connect();
    expect(state()).toMatchObject({ connState: "connected", readNotice: text });
    expect(uids(state().source.players)).toEqual([1, 2, 3]);
    state().dismissReadNotice();
    expect(state().readNotice).toBeNull();

    const second = state().connect();
    expect(state().readNotice).toBeNull();
    await second;
    expect(state()).toMatchObject({ connState: "connected", readNotice: text });
    expect(uids(state().source.players)).toEqual([1, 2, 3]);

    await state().connect();
    expect(state()).toMatchObject({ connState: "connected", readNotice: null });
  });

  it("fails as an error, without throwing, when the page has no back end", async () => {
    const store = createAppStore({
      bridge: () => {
        throw new Error("The Quorvane back end is not connected to this page.");
      },
    });
    await expect(store.getState().connect()).resolves.toBeUndefined();
    expect(store.getState()).toMatchObject({
      connState: "error",
      connError: "The Quorvane back end is not connected to this page.",
    });
  });

  it("starts from an empty list after the sample, and useSample keeps the old error", async () => {
    const { store, state } = harness([
      { error: openFailed },
      { events: [progress("scanning", 0, 0), batch(1, 2), done], result: result(1, 2) },
    ]);
    await state().connect();
    state().setSearch("a");
    state().select(9);
    state().useSample();
    expect(state()).toMatchObject({
      connState: "idle",
      connError: openFailed,
      selectedUid: null,
      search: "a",
      source: { kind: "sample", currency: "GBP" },
    });
    expect(state().source.players).toHaveLength(18);
    expect(state().source.reader).toBeInstanceOf(SampleReader);

    const lists: Player[][] = [];
    const stop = store.subscribe((now, before) => {
      if (now.source.players !== before.source.players) lists.push(now.source.players);
    });
    await state().connect();
    stop();
    expect(lists[0]).toEqual([]);
    expect(uids(state().source.players)).toEqual([1, 2]);
  });
});

describe("visiblePlayers", () => {
  const visiblePlayers = createVisiblePlayers();
  const sample = new SampleReader().getPlayers();
  const named = (names: string[]) =>
    names.map((name, i) => ({ ...sample[i % sample.length]!, uid: i + 1, name }));
  const base = {
    players: sample,
    filters: defaultFilters(),
    search: "",
    view: "team",
    selectedUid: null,
  } as const;
  const goalkeepersOnly = { ...defaultFilters(), positions: { GK: "include" as const } };

  it.each([
    ["ALE", ["Alex Brown", "Dale Ward", "Bo Ng", "MALEK"], ["Alex Brown", "Dale Ward", "MALEK"]],
    [" ", ["Alex Brown", "Dale", "Bo Ng"], ["Alex Brown", "Bo Ng"]],
    ["", ["Alex", "Dale"], ["Alex", "Dale"]],
    ["e b", ["Alex Brown", "Dale Brown", "Bo Ng"], ["Dale Brown"]],
  ])("search %j keeps names containing it in any case", (search, names, kept) => {
    const players = named(names);
    expect(visiblePlayers({ ...base, players, search }).map((p) => p.name)).toEqual(kept);
  });

  it("filters before searching and keeps source order", () => {
    const shown = visiblePlayers({ ...base, filters: goalkeepersOnly });
    expect(shown.map((p) => p.uid)).toEqual([100000, 100001, 100002]);
    const searched = visiblePlayers({
      ...base,
      filters: goalkeepersOnly,
      search: sample[1]!.name.slice(0, 4),
    });
    expect(searched).toEqual([sample[1]]);
  });

  it("shows exactly the selected player in the player view, whatever filters and search say", () => {
    const outfielder = sample[10]!;
    const state = { ...base, view: "player", filters: goalkeepersOnly, search: "zzz" } as const;
    expect(visiblePlayers({ ...state, selectedUid: outfielder.uid })).toEqual([outfielder]);
    expect(visiblePlayers({ ...state, selectedUid: null })).toEqual([]);
    expect(visiblePlayers({ ...state, search: "", selectedUid: 5 })).toHaveLength(3);
    expect(visiblePlayers({ ...base, view: "team", selectedUid: outfielder.uid })).toBe(sample);
  });

  it("answers again from the very same inputs without recomputing", () => {
    const state = { ...base, search: "a" };
    const first = visiblePlayers(state);
    expect(visiblePlayers({ ...state })).toBe(first);
    expect(visiblePlayers({ ...state, search: "ar" })).not.toBe(first);
    expect(visiblePlayers({ ...state, players: [...sample] })).toEqual(first);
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
