// A record of every completed live read, kept in the web view's IndexedDB. Nothing reads the
// records back yet; they outlive the program for later comparison.
import type { Player, RangeProvenance } from "../data/player.ts";

export interface Snapshot {
  takenAt: number;
  rangeProvenance: RangeProvenance;
  players: readonly Player[];
}

export const snapshotDatabase = "quorvane";
export const snapshotStore = "snapshots";

function failure(request: IDBRequest | IDBTransaction, what: string): Error {
  return request.error ?? new Error(`${what} failed`);
}

function openDatabase(factory: IDBFactory): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const request = factory.open(snapshotDatabase, 1);
    request.onupgradeneeded = () => {
      const db = request.result;
      if (!db.objectStoreNames.contains(snapshotStore)) {
        db.createObjectStore(snapshotStore, { keyPath: "takenAt" });
      }
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(failure(request, "Opening the snapshot database"));
  });
}

// Opens the database for this one save and closes it again; completes when the write's
// transaction has completed. A snapshot with the same takenAt is replaced.
export async function saveSnapshot(
  snapshot: Snapshot,
  factory: IDBFactory | undefined = globalThis.indexedDB,
): Promise<void> {
  if (!factory) throw new Error("This web view has no IndexedDB.");
  const db = await openDatabase(factory);
  try {
    await new Promise<void>((resolve, reject) => {
      const transaction = db.transaction(snapshotStore, "readwrite");
      transaction.oncomplete = () => resolve();
      transaction.onabort = () => reject(failure(transaction, "Saving the snapshot"));
      transaction.onerror = () => reject(failure(transaction, "Saving the snapshot"));
      transaction.objectStore(snapshotStore).put(snapshot);
    });
  } finally {
    db.close();
  }
}
