import { afterEach, describe, expect, it, vi } from "vitest";
import { defaultFilters } from "./filters.ts";
import {
  deletePreset,
  loadPresets,
  presetStorageKey,
  savePreset,
  examplePresets,
  seedExamplePresets,
} from "./presets.ts";
import type { UserStorage } from "./userData.ts";
import { MemoryStorage } from "./test-support.ts";

const refused = () => {
  throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
};

describe("filter presets", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("saves, replaces by trimmed name at the end, and deletes", () => {
    const storage = new MemoryStorage();
    const use = () => storage;
    const wide = { ...defaultFilters(), age: { max: 23 } };
    const first = savePreset("Young", wide, use);
    savePreset("Tall", defaultFilters(), use);
    const again = savePreset("  Young ", { ...wide, height: { min: 190 } }, use);

    expect(again.name).toBe("Young");
    expect(again.filters.height).toEqual({ min: 190 });
    expect(again.id).toMatch(/^\d+-[0-9a-z]{1,6}$/);
    expect(again.id.startsWith(`${again.savedAt}-`)).toBe(true);
    expect(loadPresets(use).map((p) => p.name)).toEqual(["Tall", "Young"]);
    expect(loadPresets(use)[1]).toEqual(again);
    expect(first.savedAt).toBeLessThanOrEqual(again.savedAt);

    deletePreset("Tall", use);
    expect(loadPresets(use).map((p) => p.name)).toEqual(["Young"]);
    deletePreset(" Young", use);
    expect(loadPresets(use)).toHaveLength(1);
  });

  it("stores nothing but the JSON list under its key", () => {
    const storage = new MemoryStorage();
    savePreset("Wingers", defaultFilters(), () => storage);
    expect([...storage.items.keys()]).toEqual(["quorvane.filterPresets"]);
    expect(JSON.parse(storage.items.get(presetStorageKey)!)[0].name).toBe("Wingers");
  });

  it.each([
    ["missing", null],
    ["empty", ""],
    ["not JSON", "{oops"],
    ["a JSON object", '{"name":"Young"}'],
    ["a JSON number", "42"],
  ])("reads %s storage as no presets, and the next save repairs it", (_label, text) => {
    const storage = new MemoryStorage();
    if (text !== null) storage.setItem(presetStorageKey, text);
    expect(loadPresets(() => storage)).toEqual([]);
    savePreset("Young", defaultFilters(), () => storage);
    expect(loadPresets(() => storage).map((p) => p.name)).toEqual(["Young"]);
  });

  it("reads storage that throws as no presets", () => {
    const throwing: UserStorage = { getItem: refused, setItem: refused };
    expect(loadPresets(() => throwing)).toEqual([]);
    expect(
      loadPresets(() => {
        throw new DOMException("Access denied", "SecurityError");
      }),
    ).toEqual([]);
  });

  it("ignores refused writes but still returns the preset", () => {
    const storage = new MemoryStorage();
    savePreset("Kept", defaultFilters(), () => storage);
    const readOnly: UserStorage = { getItem: (key) => storage.getItem(key), setItem: refused };
    const preset = savePreset("Lost", defaultFilters(), () => readOnly);
    expect(preset.name).toBe("Lost");
    expect(() => deletePreset("Kept", () => readOnly)).not.toThrow();
    expect(loadPresets(() => storage).map((p) => p.name)).toEqual(["Kept"]);
  });

  it("uses the web view's local storage by default", () => {
    const storage = new MemoryStorage();
    vi.stubGlobal("localStorage", storage);
    savePreset("Default", defaultFilters());
    expect(loadPresets().map((p) => p.name)).toEqual(["Default"]);
    vi.stubGlobal("localStorage", undefined);
    expect(loadPresets()).toEqual([]);
    expect(() => savePreset("Nowhere", defaultFilters())).not.toThrow();
  });

  it("writes the two examples once, on a profile that never stored presets", () => {
    const storage = new MemoryStorage();
    const use = () => storage;
    seedExamplePresets(use);
    const [wonderkids, bargains] = loadPresets(use);
    expect(wonderkids?.name).toBe("Wonderkids (≤ 21, PA ≥ 150)");
    expect(bargains?.name).toBe("Bargains (value ≤ £2M, CA ≥ 120)");
    expect(wonderkids?.filters).toEqual({
      ...defaultFilters(),
      age: { max: 21 },
      pa: { min: 150 },
    });
    expect(bargains?.filters).toMatchObject({
      value: { max: 2_000_000 },
      ca: { min: 120 },
    });

    deletePreset(wonderkids!.name, use);
    deletePreset(bargains!.name, use);
    seedExamplePresets(use);
    expect(loadPresets(use)).toEqual([]);
  });

  it("leaves presets a user already has alone", () => {
    const storage = new MemoryStorage();
    savePreset("Mine", defaultFilters(), () => storage);
    seedExamplePresets(() => storage);
    expect(loadPresets(() => storage).map((p) => p.name)).toEqual(["Mine"]);
    expect(examplePresets(5)[0]?.id).toBe("5-wkids");
  });
});
