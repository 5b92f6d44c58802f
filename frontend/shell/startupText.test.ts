import { describe, expect, it } from "vitest";
import { groupDigits, progressLine } from "./startupText.ts";

describe("start-up line", () => {
  it.each([
    [null, "Locating squad data…"],
    [{ phase: "scanning", done: 0, total: 0 }, "Locating squad data…"],
    [{ phase: "reading", done: 0, total: 0 }, "Locating squad data…"],
    [{ phase: "reading", done: 512, total: 1024 }, "Reading players… 512 / 1,024"],
    [{ phase: "reading", done: 70_000, total: 1_234_567 }, "Reading players… 70,000 / 1,234,567"],
  ])("%j reads %s", (progress, line) => {
    expect(progressLine(progress)).toBe(line);
  });

  it("groups digits by three from the right", () => {
    expect([0, 999, 1000, 1024, 100_000].map(groupDigits)).toEqual([
      "0",
      "999",
      "1,000",
      "1,024",
      "100,000",
    ]);
  });
});
