import { describe, expect, it } from "vitest";
import { loadShortlist, saveShortlist, shortlistStorageKey } from "./shortlist.ts";
import { MemoryStorage } from "./test-support.ts";

describe("shortlist storage", () => {
  it("keeps uids under a versioned key", () => {
    const storage = new MemoryStorage();
    saveShortlist([7, 4294967295], () => storage);
    expect(JSON.parse(storage.items.get(shortlistStorageKey)!)).toEqual({
      version: 1,
      data: [7, 4294967295],
    });
    expect(loadShortlist(() => storage)).toEqual([7, 4294967295]);
  });

  it.each([
    ["missing", null, []],
    ["not JSON", "[1,", []],
    ["a bare list from no version", "[1,2]", []],
    ["another version", '{"version":2,"data":[1]}', []],
    ["data not a list", '{"version":1,"data":{"1":true}}', []],
    ["odd entries and repeats", '{"version":1,"data":[3,"4",-1,2.5,3,null,4294967296,9]}', [3, 9]],
  ])("reads %s sensibly", (_label, text, uids) => {
    const storage = new MemoryStorage();
    if (text !== null) storage.setItem(shortlistStorageKey, text);
    expect(loadShortlist(() => storage)).toEqual(uids);
  });
});
