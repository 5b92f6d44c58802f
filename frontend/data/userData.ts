// The user's own small data in local storage (shortlist, column choice): each key holds
// {"version": n, "data": …}. A value of another version, or one that does not parse, reads as
// nothing, so a damaged or future entry never breaks the page; the next write replaces it.

// Local storage as far as user data needs it; tests hand in their own.
export type UserStorage = Pick<Storage, "getItem" | "setItem">;

export type StorageLookup = () => UserStorage | undefined;

export const browserStorage: StorageLookup = () => globalThis.localStorage;

// The stored data of `version` made sound by `accept`, or null when there is none to use.
export function readVersioned<T>(
  key: string,
  version: number,
  accept: (data: unknown) => T | null,
  storage: StorageLookup = browserStorage,
): T | null {
  try {
    const text = storage()?.getItem(key);
    if (!text) return null;
    const parsed: unknown = JSON.parse(text);
    if (typeof parsed !== "object" || parsed === null) return null;
    const entry = parsed as { version?: unknown; data?: unknown };
    return entry.version === version ? accept(entry.data) : null;
  } catch {
    return null;
  }
}

// Full or switched-off storage loses the write; the page goes on with what it holds.
export function writeVersioned(
  key: string,
  version: number,
  data: unknown,
  storage: StorageLookup = browserStorage,
): void {
  try {
    storage()?.setItem(key, JSON.stringify({ version, data }));
  } catch {
    // Nothing to do: the choice lives on for this session.
  }
}

// The entries of a stored list that `keep` accepts, each once, in stored order.
export function distinctEntries<T>(
  data: unknown,
  keep: (entry: unknown) => entry is T,
): T[] | null {
  if (!Array.isArray(data)) return null;
  return [...new Set(data.filter(keep))];
}

// A list kept under a versioned key: read back with the entries `keep` accepts, each once.
export function storedList<T>(key: string, version: number, keep: (entry: unknown) => entry is T) {
  return {
    load: (storage: StorageLookup = browserStorage): T[] =>
      readVersioned(key, version, (data) => distinctEntries(data, keep), storage) ?? [],
    save: (list: readonly T[], storage: StorageLookup = browserStorage): void =>
      writeVersioned(key, version, list, storage),
  };
}

// A new list with the entry added at the end, or taken out when it was there.
export function toggledEntry<T>(list: readonly T[], entry: T): T[] {
  return list.includes(entry) ? list.filter((item) => item !== entry) : [...list, entry];
}
