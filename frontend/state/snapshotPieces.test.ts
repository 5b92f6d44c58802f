import { IDBFactory } from "fake-indexeddb";
import { describe, expect, it } from "vitest";
import { makePlayer } from "../data/testPlayers.ts";
import { pieceReceiver, postInPieces, snapshotPiece, type PieceAnswer } from "./snapshotPieces.ts";
import { saveSnapshot, snapshotStore, type Snapshot } from "./snapshots.ts";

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
