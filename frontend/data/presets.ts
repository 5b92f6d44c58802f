// Named filter presets kept in the web view's local storage. Storage that cannot be read reads as
// no presets; storage that refuses a write loses that write silently.
import { defaultFilters, type FilterState } from "./filters.ts";
import { browserStorage, type StorageLookup } from "./userData.ts";

export interface FilterPreset {
  id: string;
  name: string;
  filters: FilterState;
  savedAt: number;
}

export const presetStorageKey = "quorvane.filterPresets";

export function loadPresets(storage: StorageLookup = browserStorage): FilterPreset[] {
  try {
    const text = storage()?.getItem(presetStorageKey);
    if (!text) return [];
    const parsed: unknown = JSON.parse(text);
    return Array.isArray(parsed) ? (parsed as FilterPreset[]) : [];
  } catch {
    return [];
  }
}

function writePresets(presets: FilterPreset[], storage: StorageLookup): void {
  try {
    storage()?.setItem(presetStorageKey, JSON.stringify(presets));
  } catch {
    // Full or switched-off storage: the change is lost, which the user can live with.
  }
}

// Saving under a name that exists replaces that preset and moves it to the end.
export function savePreset(
  name: string,
  filters: FilterState,
  storage: StorageLookup = browserStorage,
): FilterPreset {
  const savedAt = Date.now();
  const preset: FilterPreset = {
    id: `${savedAt}-${Math.random().toString(36).slice(2, 8)}`,
    name: name.trim(),
    filters,
    savedAt,
  };
  const kept = loadPresets(storage).filter((entry) => entry?.name !== preset.name);
  writePresets([...kept, preset], storage);
  return preset;
}

export function deletePreset(name: string, storage: StorageLookup = browserStorage): void {
  writePresets(
    loadPresets(storage).filter((entry) => entry?.name !== name),
    storage,
  );
}

// Two ready-made presets that show what abilities and value bounds can do. They are written once,
// on a profile that has never stored presets, and are then the user's own: deleted, they stay
// deleted.
export function examplePresets(savedAt: number = Date.now()): FilterPreset[] {
  const example = (id: string, name: string, fields: Partial<FilterState>): FilterPreset => ({
    id: `${savedAt}-${id}`,
    name,
    filters: { ...defaultFilters(), ...fields },
    savedAt,
  });
  return [
    example("wkids", "Wonderkids (≤ 21, PA ≥ 150)", { age: { max: 21 }, pa: { min: 150 } }),
    example("bargn", "Bargains (value ≤ £2M, CA ≥ 120)", {
      value: { max: 2_000_000 },
      ca: { min: 120 },
    }),
  ];
}

export function seedExamplePresets(storage: StorageLookup = browserStorage): void {
  try {
    if (storage()?.getItem(presetStorageKey) !== null) return;
  } catch {
    return;
  }
  writePresets(examplePresets(), storage);
}
