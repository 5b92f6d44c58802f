import { IDBFactory } from "fake-indexeddb";
import { describe, expect, it } from "vitest";
import { normalizePlayerRecord } from "../data/player.ts";
import { compactBatch, wireRecord } from "../data/test-support.ts";
import { makePlayer } from "../data/testPlayers.ts";
import { pieceReceiver, postInPieces, snapshotPiece, type PieceAnswer } from "./snapshotPieces.ts";
import { saveSnapshot, snapshotStore, type Snapshot } from "./snapshots.ts";

// Posts the snapshot (or its compact batches) as the page does, each message a structured copy as
// a worker receives it, and resolves with the worker's answer and the records then stored.
async function handOver(snapshot: Snapshot, compact?: readonly Uint8Array[]) {
  const factory = new IDBFactory();
  const answer = await new Promise<PieceAnswer>((resolve) => {
    const receive = pieceReceiver((whole) => saveSnapshot(whole, factory), resolve);
    void postInPieces(
      snapshot,
      { postMessage: (message) => receive(structuredClone(message)) },
      compact,
    );
  });
  return { answer, records: await stored(factory) };
}

function stored(factory: IDBFactory): Promise<Snapshot[]> {
  return new Promise((resolve, reject) => {
    const open = factory.open("quorvane");
    open.onsuccess = () => {
      const all = open.result.transaction(snapshotStore).objectStore(snapshotStore).getAll();
      all.onsuccess = () => {
        open.result.close();
        resolve(all.result as Snapshot[]);
      };
      all.onerror = () => reject(all.error ?? new Error("getAll failed"));
    };
    open.onerror = () => reject(open.error ?? new Error("open failed"));
  });
}

describe("a snapshot handed over in pieces", () => {
  it.each([0, 1, snapshotPiece, snapshotPiece * 2 + 1])(
    "is stored as the one whole record of %i players, in order",
    async (count) => {
      const players = Array.from({ length: count }, (_, i) =>
        makePlayer(i + 1, 20, { name: `Σπύρος ${i}` }),
      );
      const factory = new IDBFactory();
      const pieces: number[] = [];
      const answers: PieceAnswer[] = [];
      const answered = new Promise<void>((resolve) => {
        const receive = pieceReceiver(
          (snapshot) => saveSnapshot(snapshot, factory),
          (answer) => {
            answers.push(answer);
            resolve();
          },
        );
        void postInPieces(
          { takenAt: 5, rangeProvenance: "faithful", players },
          {
            // A structured copy, as a worker receives it.
            postMessage: (message) => {
              if (message.kind === "players") pieces.push(message.players.length);
              receive(structuredClone(message));
            },
          },
        );
      });
      await answered;
      expect(answers).toEqual([{ ok: true }]);
      expect(Math.max(0, ...pieces)).toBeLessThanOrEqual(snapshotPiece);
      expect(await stored(factory)).toEqual([{ takenAt: 5, rangeProvenance: "faithful", players }]);
    },
  );
});

describe("a snapshot handed over as the read's compact batches", () => {
  it.each([
    [1, 1],
    [1000, 1000],
    [2500, 1000],
    [2500, 700],
  ])(
    "is stored as the very record the same %i players give as objects (batches of %i)",
    async (count, batch) => {
      const names = ["Zoë Gonçalves", "Дмитрий Петров", "Νίκος Παππάς", "Kai 🦊 Lind", "\uFEFFEla"];
      const records = Array.from({ length: count }, (_, i) =>
        wireRecord({
          uid: 500 + i,
          index: i,
          name: i % 37 === 3 ? null : names[i % names.length]!,
          ca: 40 + (i % 150),
          pa: i % 50 === 7 ? -1 : 60 + (i % 140),
          value: i % 3 === 0 ? 0 : 1000 * i,
          positions: Array.from({ length: 15 }, (_, p) => (i * 7 + p * 3) % 21),
        }),
      );
      const compact: Uint8Array[] = [];
      for (let at = 0; at < count; at += batch) {
        compact.push(compactBatch(records.slice(at, at + batch)));
      }
      const snapshot: Snapshot = {
        takenAt: 7,
        rangeProvenance: "approx",
        players: records.map(normalizePlayerRecord),
      };
      const asObjects = await handOver(snapshot);
      const asBytes = await handOver(snapshot, compact);
      expect(asBytes.answer).toEqual({ ok: true });
      expect(asBytes.records).toHaveLength(1);
      expect(asBytes.records).toEqual(asObjects.records);
      expect(asBytes.records[0]!.players).toHaveLength(count);
    },
  );
});
