import { describe, expect, it } from "vitest";
import { drain } from "./steps.ts";
import type { Player } from "./player.ts";
import { sortPlayers, type SortValue } from "./sort.ts";
import { buildSortIndex } from "./sortIndex.ts";
import { makePlayer } from "./testPlayers.ts";

// More players than one sorted chunk, so the merging is exercised; values repeat so that equal
// values in both directions are too.
const names = ["Ødegaard", "Zé", "álvaro", "Alvaro", "Émile", "Bob", "bob", "Ñúñez"];
const players = Array.from({ length: 9_000 }, (_, i) =>
  makePlayer(i + 1, 10, {
    name: `${names[i % names.length]} ${(i * 7919) % 9_000}`,
    age: 16 + ((i * 31) % 23),
  }),
);
const collator = new Intl.Collator();
const placeOf = new Map(players.map((player, i) => [player, i]));

describe("sort index", () => {
  const values: [string, (p: Player) => SortValue][] = [
    ["numbers with ties", (p) => p.age],
    ["a few texts", (p) => names[p.uid % names.length]!],
    ["many distinct texts", (p) => p.name],
    ["numbers and texts", (p) => (p.uid % 3 === 0 ? p.name : p.age)],
  ];
  const parts: [string, readonly Player[]][] = [
    ["the whole list", players],
    ["every third player", players.filter((p) => p.uid % 3 === 0)],
    ["one player", [players[42]!]],
    ["nobody", []],
  ];
  it.each(values)("orders by %s as sortPlayers does, in both directions", (_, value) => {
    const index = drain(buildSortIndex(players, value, collator));
    for (const [label, part] of parts) {
      for (const direction of ["asc", "desc"] as const) {
        const expected = sortPlayers(part, value, direction, collator);
        // Picked out by the part's places in the list, or by looking each player up.
        const places = Int32Array.from(part, (player) => placeOf.get(player)!);
        expect([label, direction, index.sorted(part, direction)]).toEqual([
          label,
          direction,
          expected,
        ]);
        expect([label, direction, index.sorted(part, direction, places)]).toEqual([
          label,
          direction,
          expected,
        ]);
      }
    }
  });

  it("leaves a player of another list to the caller", () => {
    const index = drain(buildSortIndex(players.slice(0, 10), (p) => p.age, collator));
    expect(index.sorted([players[20]!], "asc")).toBeNull();
    // Places that do not hold the part's players are not trusted.
    expect(index.sorted([players[20]!], "asc", Int32Array.of(3))).toBeNull();
  });
});
