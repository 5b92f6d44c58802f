// The two forms of a read's answer: the players carried again in full, or "streamed" in place of
// them for a page that kept the read's batches. The store must end with the very same players
// either way, batch boundaries and every script of the generated names included.
import { describe, expect, it } from "vitest";
import { normalizePlayerRecord, type PlayerRecord } from "../data/player.ts";
import { wireRecord } from "../data/test-support.ts";
import type { QuorvaneBridge, Unlisten } from "../transport/bridge.ts";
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
];

const batchSize = 1000;

function records(count: number): PlayerRecord[] {
  return Array.from({ length: count }, (_, i) =>
    wireRecord({ uid: 10_000 + i, index: i, name: names[i % names.length]!, ca: 40 + (i % 150) }),
  );
}

// A back end that streams the read in batches of a thousand and answers in the form it was asked
// for, or always in full when honoursStreamed is false (a call that joined a read under way).
// Every message crosses as JSON text, as on both transports.
function backEnd(
  all: PlayerRecord[],
  honoursStreamed: boolean,
): QuorvaneBridge & { calls: unknown[] } {
  const handlers = new Map<string, Set<(payload: unknown) => void>>();
  const calls: unknown[] = [];
  const later = () => new Promise<void>((resolve) => setTimeout(resolve, 0));
  const emit = async (event: string, payload: unknown) => {
    await later();
    const carried: unknown = JSON.parse(JSON.stringify(payload));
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
