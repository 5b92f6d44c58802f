import { describe, expect, it } from "vitest";
import { headerText, initialSort, nextSort } from "./tableSort.ts";

describe("table sort", () => {
  it("toggles the active column and starts any other ascending", () => {
    const clicks = ["age", "age", "name", "name", "name"] as const;
    const seen = clicks.reduce<[string, string][]>((log, key) => {
      const before = log.at(-1);
      const sort = nextSort(
        before ? { key: before[0], direction: before[1] as "asc" } : initialSort,
        key,
      );
      return [...log, [sort.key, sort.direction]];
    }, []);
    expect(seen).toEqual([
      ["age", "asc"],
      ["age", "desc"],
      ["name", "asc"],
      ["name", "desc"],
      ["name", "asc"],
    ]);
  });

  it("marks only the active header", () => {
    expect(headerText("Best Position", "best", initialSort)).toBe("Best Position ▲");
    expect(headerText("Age", "age", { key: "age", direction: "desc" })).toBe("Age ▼");
    expect(headerText("Name", "name", initialSort)).toBe("Name");
  });
});
