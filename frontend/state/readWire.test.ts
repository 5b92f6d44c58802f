// The two forms of a read's answer: the players carried again in full, or "streamed" in place of
// them for a page that kept the read's batches; and the two forms of a batch, JSON or compact. The
// store must end with the very same players every way, batch boundaries and every script of the
// generated names included.
import { describe, expect, it } from "vitest";
import { normalizePlayerRecord, type PlayerRecord } from "../data/player.ts";
import { compactBatch, wireRecord } from "../data/test-support.ts";
import type { QuorvaneBridge, Unlisten } from "../transport/bridge.ts";
import { columnarEvent } from "../transport/columnar.ts";
import type { Snapshot } from "./snapshots.ts";
import { createAppStore } from "./store.ts";

// Names in the scripts the generated images use: Latin with accents, the Latin letters of
// Central and Eastern Europe, Cyrillic and Greek; plus the characters JSON must escape.
const names = [
  "Zoë Gonçalves",
  "Ása Ström",
  "Ñuel Núñez",
  "Øyvind van der Berg",
  "Łukasz Łęcki",
  "Řehoř Dvořák",
  "İlkay Öztürk",
  "Đuro Đurić",
  "Дмитрий Петров",
  "Сергей Казаченко",
  "Νίκος Παππάς",
  "Γιώργος Οικονόμου",
  'Dara "Quote" O\'Brien \\ Tab\t',
  // Beyond the generated scripts: a character outside the first plane (two UTF-16 units) and a
  // leading U+FEFF, which a text decoder would take for a byte order mark.
  "Kai 🦊 Lind",
  "\uFEFFEla Brann",
];

const batchSize = 1000;

function records(count: number): PlayerRecord[] {
  return Array.from({ length: count }, (_, i) =>
    wireRecord({
      uid: 10_000 + i,
      index: i,
      // Now and then a name the reader could not read.
      name: i % 97 === 5 ? null : names[i % names.length]!,
      ca: 40 + (i % 150),
      pa: i % 50 === 7 ? -1 : 60 + (i % 140),
      value: i % 3 === 0 ? 0 : 1000 * i,
      height: i % 11 === 0 ? 0 : 170 + (i % 30),
      positions: Array.from({ length: 15 }, (_, p) => (i * 7 + p * 3) % 21),
    }),
  );
}

type Batches = "json" | "compact";

// A back end that streams the read in batches of a thousand and answers in the form it was asked
// for, or always in full when honoursStreamed is false (a call that joined a read under way).
// Every message crosses as JSON text, as on both transports, except compact batches, which the
// transport decodes from their bytes.
function backEnd(
  all: PlayerRecord[],
  honoursStreamed: boolean,
  batches: Batches = "json",
): QuorvaneBridge & { calls: unknown[] } {
  const handlers = new Map<string, Set<(payload: unknown) => void>>();
  const calls: unknown[] = [];
  const later = () => new Promise<void>((resolve) => setTimeout(resolve, 0));
  const emit = async (event: string, payload: unknown) => {
    await later();
    const carried: unknown =
      batches === "compact" && event === "read-batch"
        ? columnarEvent(compactBatch((payload as { players: PlayerRecord[] }).players)).payload
        : JSON.parse(JSON.stringify(payload));
    for (const handler of [...(handlers.get(event) ?? [])]) handler(carried);
  };
  return {
    calls,
    listen: <T>(event: string, handler: (payload: T) => void): Promise<Unlisten> => {
      const set = handlers.get(event) ?? new Set();
      handlers.set(event, set);
      set.add(handler as (payload: unknown) => void);
      return Promise.resolve(() => set.delete(handler as (payload: unknown) => void));
    },
    invoke: async <T>(command: string, args: Record<string, unknown> = {}): Promise<T> => {
      calls.push([command, args]);
      await emit("read-progress", { phase: "scanning", done: 0, total: 0 });
      for (let at = 0; at < all.length; at += batchSize) {
        await emit("read-progress", { phase: "reading", done: at, total: all.length });
        await emit("read-batch", { players: all.slice(at, at + batchSize) });
      }
      await emit("read-done", null);
      const streamed = honoursStreamed && args.players === "streamed";
      const answer = {
        players: streamed ? "streamed" : all,
        provenance: "approx",
        currency: "EUR",
        count: all.length,
      };
      await later();
      return JSON.parse(JSON.stringify(answer)) as T;
    },
  };
}

async function readInto(bridge: QuorvaneBridge) {
  const store = createAppStore({ bridge: () => bridge, saveSnapshot: () => Promise.resolve() });
  await store.getState().connect();
  return store.getState();
}

describe("a read's answer in the streamed form", () => {
  it.each([0, 1, 999, 1000, 1001, 70_000])(
    "gives the store the same %i players as the answer in full",
    async (count) => {
      const all = records(count);
      const full = await readInto(backEnd(all, false));
      const streamedBridge = backEnd(all, true);
      const streamed = await readInto(streamedBridge);
      const compact = await readInto(backEnd(all, true, "compact"));
      expect(compact.source.players).toEqual(full.source.players);

      expect(streamedBridge.calls).toEqual([["read_players", { players: "streamed" }]]);
      expect(streamed.connState).toBe("connected");
      expect(streamed.source.kind).toBe("live");
      expect(streamed.source.currency).toBe("EUR");
      expect(streamed.source.players).toHaveLength(count);
      expect(streamed.source.players).toEqual(full.source.players);
      for (const at of count > 0 ? [0, count - 1] : []) {
        expect(streamed.source.players[at]).toEqual(normalizePlayerRecord(all[at]!));
      }
      // The reader behind the table knows the very list the table shows.
      expect(streamed.source.reader.getPlayers()).toBe(streamed.source.players);
      if (count > 0) expect(streamed.source.reader.getKnowledge(all[count - 1]!.uid)).toBeDefined();
    },
    120_000,
  );

  it("asks again in full when the kept batches do not add up to the answer's count", async () => {
    const all = records(1001);
    const bridge = backEnd(all, true);
    const answer = bridge.invoke.bind(bridge);
    let first = true;
    // The first answer claims one player more than the batches carried.
    bridge.invoke = (async (command: string, args?: Record<string, unknown>) => {
      const value = await answer<{ count: number }>(command, args);
      if (first) value.count += 1;
      first = false;
      return value;
    }) as QuorvaneBridge["invoke"];
    const state = await readInto(bridge);
    expect(bridge.calls).toEqual([
      ["read_players", { players: "streamed" }],
      ["read_players", {}],
    ]);
    expect(state.source.players).toEqual(all.map(normalizePlayerRecord));
  });
});

describe("the snapshot of a streamed read", () => {
  it.each([
    ["compact", 2500, 3],
    ["compact", 0, 0],
    ["json", 2500, 0],
  ] as const)(
    "of %s batches and %i players is handed the bytes of %i batches with its players",
    async (form, count, batches) => {
      const all = records(count);
      const saved: [Snapshot, (readonly Uint8Array[])?][] = [];
      const store = createAppStore({
        bridge: () => backEnd(all, true, form),
        saveSnapshot: (...args) => {
          saved.push(args);
          return Promise.resolve();
        },
      });
      await store.getState().connect();
      expect(saved).toHaveLength(1);
      const [snapshot, compact] = saved[0]!;
      expect(snapshot.players).toBe(store.getState().source.players);
      expect(snapshot.players).toEqual(all.map(normalizePlayerRecord));
      expect(compact?.length ?? 0).toBe(batches);
      for (const [at, bytes] of (compact ?? []).entries()) {
        expect(bytes).toEqual(compactBatch(all.slice(at * batchSize, (at + 1) * batchSize)));
      }
    },
  );
});
