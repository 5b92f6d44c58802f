// The snapshot of a large read, handed to a worker in pieces so the page's thread never spends
// more than one piece's copy at a time, and written to IndexedDB there as the one record
// saveSnapshot writes. A read whose batches all came compact hands over those bytes instead, and
// the worker decodes them into the same Players: copying bytes costs the page a small part of
// copying the Players. Without a worker (or when it cannot start) the page writes it itself.
import type { Player } from "../data/player.ts";
import { decodeColumnarBatch } from "../transport/columnar.ts";
import { saveSnapshot, type Snapshot } from "./snapshots.ts";

export const snapshotPiece = 1000;

export type PieceMessage =
  | { kind: "start"; takenAt: number; rangeProvenance: Snapshot["rangeProvenance"] }
  | { kind: "players"; players: readonly Player[] }
  | { kind: "compact"; bytes: Uint8Array }
  | { kind: "end" };

export type PieceAnswer = { ok: true } | { ok: false; error: string };

export interface PiecePort {
  postMessage(message: PieceMessage, transfer?: Transferable[]): void;
}

const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

// Posts the snapshot in pieces, each in a task of its own, so the page answers in between. Given
// the compact batches its players were decoded from, in order, it posts those instead.
export async function postInPieces(
  snapshot: Snapshot,
  port: PiecePort,
  compact?: readonly Uint8Array[],
): Promise<void> {
  port.postMessage({
    kind: "start",
    takenAt: snapshot.takenAt,
    rangeProvenance: snapshot.rangeProvenance,
  });
  if (compact) {
    // A batch with a buffer of its own moves it to the worker (nothing on the page reads it after
    // decoding), so the page neither copies nor keeps it; a shared buffer is copied.
    const uses = new Map<ArrayBufferLike, number>();
    for (const { buffer } of compact) uses.set(buffer, (uses.get(buffer) ?? 0) + 1);
    for (const bytes of compact) {
      const own = uses.get(bytes.buffer) === 1 && bytes.buffer instanceof ArrayBuffer;
      port.postMessage({ kind: "compact", bytes }, own ? [bytes.buffer] : []);
    }
  } else {
    for (let at = 0; at < snapshot.players.length; at += snapshotPiece) {
      await nextTask();
      port.postMessage({
        kind: "players",
        players: snapshot.players.slice(at, at + snapshotPiece),
      });
    }
  }
  port.postMessage({ kind: "end" });
}

// The worker's side: gathers the pieces and saves the whole when the last has come.
export function pieceReceiver(
  save: (snapshot: Snapshot) => Promise<void>,
  answer: (reply: PieceAnswer) => void,
): (message: PieceMessage) => void {
  let snapshot: Snapshot & { players: Player[] } = {
    takenAt: 0,
    rangeProvenance: "approx",
    players: [],
  };
  return (message) => {
    if (message.kind === "start") {
      snapshot = {
        takenAt: message.takenAt,
        rangeProvenance: message.rangeProvenance,
        players: [],
      };
    } else if (message.kind === "players") {
      for (const player of message.players) snapshot.players.push(player);
    } else if (message.kind === "compact") {
      for (const player of decodeColumnarBatch(message.bytes)) snapshot.players.push(player);
    } else {
      save(snapshot).then(
        () => answer({ ok: true }),
        (error: unknown) => answer({ ok: false, error: String(error) }),
      );
    }
  };
}

// Saves through a worker when the page can start one, else on the page's thread. A worker that
// fails to decode the compact batches fails as one that could not load: the page saves the players.
export async function saveSnapshotOffThread(
  snapshot: Snapshot,
  compact?: readonly Uint8Array[],
): Promise<void> {
  let worker: Worker;
  try {
    worker = new Worker(new URL("./snapshotWorker.ts", import.meta.url), { type: "module" });
  } catch {
    return saveSnapshot(snapshot);
  }
  try {
    const answered = new Promise<PieceAnswer | null>((resolve) => {
      worker.onmessage = (event: MessageEvent<PieceAnswer>) => resolve(event.data);
      // A worker that could not load is no reason to lose the record.
      worker.onerror = () => resolve(null);
    });
    await postInPieces(snapshot, worker, compact);
    const reply = await answered;
    if (reply === null) return await saveSnapshot(snapshot);
    if (!reply.ok) throw new Error(reply.error);
  } finally {
    worker.terminate();
  }
}
