import { describe, expect, it } from "vitest";
import type { Player } from "./player.ts";
import { playerBestPosition } from "./positions.ts";
import { SampleReader } from "./sample.ts";
import { sortPlayers, type SortValue } from "./sort.ts";

const sample = new SampleReader().getPlayers();
const collator = new Intl.Collator("en");

// Players that differ only in uid and the one field a case sorts by.
function withKeys(keys: SortValue[]): [Player[], (p: Player) => SortValue] {
  const players = keys.map((_, i) => ({ ...sample[0]!, uid: i }));
  return [players, (p) => keys[p.uid]!];
}

describe("sortPlayers", () => {
  it.each<[string, SortValue[], "asc" | "desc", number[]]>([
    ["numbers ascending", [3, 1, 2], "asc", [1, 2, 0]],
    ["numbers descending", [3, 1, 2], "desc", [0, 2, 1]],
    ["missing values (-1) first ascending", [5, -1, 2, -1], "asc", [1, 3, 2, 0]],
    ["missing values (-1) last descending", [5, -1, 2, -1], "desc", [0, 2, 1, 3]],
    ["ties keep list order ascending", [2, 1, 2, 1], "asc", [1, 3, 0, 2]],
    ["ties keep list order descending", [2, 1, 2, 1], "desc", [0, 2, 1, 3]],
    ["text by collation, not code units", ["b", "B", "a", "Ä"], "asc", [2, 3, 0, 1]],
    ["empty text first", ["2027-06-30", "", "2026-06-30"], "asc", [1, 2, 0]],
    ["text descending keeps ties", ["x", "y", "x"], "desc", [1, 0, 2]],
  ])("%s", (_label, keys, direction, order) => {
    const [players, key] = withKeys(keys);
    expect(sortPlayers(players, key, direction, collator).map((p) => p.uid)).toEqual(order);
  });

  it("orders best positions alphabetically, not by pitch", () => {
    const sorted = sortPlayers(sample, playerBestPosition, "asc", collator).map(playerBestPosition);
    expect(sorted).toEqual([...sorted].sort(collator.compare));
    expect(sorted.indexOf("AM (C)")).toBeLessThan(sorted.indexOf("D (C)"));
    expect(sorted.indexOf("D (C)")).toBeLessThan(sorted.indexOf("GK"));
  });

  it("leaves its input alone", () => {
    const copy = [...sample];
    sortPlayers(sample, (p) => p.age, "desc");
    expect(sample).toEqual(copy);
  });
});
