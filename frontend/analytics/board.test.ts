import { describe, expect, it } from "vitest";
import { makePlayer } from "../data/testPlayers.ts";
import { drain } from "../data/steps.ts";
import { boardRows, presortBoardRows, sortBoardRows, type BoardSortKey } from "./board.ts";
import { RoleFitProvider } from "./roleFit.ts";

// Repeating attribute levels, ages and values, so that many rows tie on every key.
const players = Array.from({ length: 1_500 }, (_, i) =>
  makePlayer(i + 1, 6 + (i % 5), {
    name: `Player ${(i * 37) % 1_500}`,
    age: 18 + (i % 7),
  }),
);
const now = Date.parse("2026-06-01T00:00:00Z");

describe("board order worked out ahead", () => {
  const cases: [BoardSortKey, "asc" | "desc"][] = [
    ["score", "desc"],
    ["score", "asc"],
    ["age", "desc"],
    ["value", "desc"],
    ["perCa", "asc"],
    ["name", "asc"],
  ];
  it.each(cases)("by %s %s is the order sortBoardRows computes", (key, direction) => {
    const rows = boardRows(players, "", new RoleFitProvider(), now);
    const computed = sortBoardRows(rows, key, direction);
    drain(presortBoardRows(rows, key, direction));
    expect(sortBoardRows(rows, key, direction)).toEqual(computed);
    // A copy each time: the caller may keep or change what it is given.
    expect(sortBoardRows(rows, key, direction)).not.toBe(sortBoardRows(rows, key, direction));
  });
});
