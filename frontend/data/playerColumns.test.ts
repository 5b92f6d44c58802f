import { describe, expect, it } from "vitest";
import { SampleReader } from "./sample.ts";
import { playerColumns } from "./playerColumns.ts";
const players = new SampleReader().getPlayers();

describe("playerColumns", () => {
  const columns = playerColumns("GBP");
  const byKey = Object.fromEntries(columns.map((c) => [c.key, c]));

  it("lists the nine columns in order, Foot and Status not sortable", () => {
    expect(columns.map((c) => c.label)).toEqual([
      "Name",
      "Age",
      "Position(s)",
      "Foot",
      "Value",
      "Wage",
      "Contract",
      "Best Position",
      "Status",
    ]);
    expect(columns.filter((c) => !c.sortable).map((c) => c.key)).toEqual(["foot", "status"]);
    expect(columns.filter((c) => c.numeric).map((c) => c.key)).toEqual(["age", "value", "wage"]);
  });

  it("shows dashes for what a player lacks and sorts missing money as -1", () => {
    const bare = { ...players[0]!, positionFamiliarity: {}, value: null, contractExpiry: null };
    expect(byKey.positions!.cell(bare)).toBe("—");
    expect(byKey.best!.cell(bare)).toBe("—");
    expect(byKey.value!.cell(bare)).toBe("—");
    expect(byKey.value!.sortVal(bare)).toBe(-1);
    expect(byKey.contract!.cell(bare)).toBe("—");
    expect(byKey.contract!.sortVal(bare)).toBe("");
    expect(byKey.name!.sortVal({ ...bare, name: "Édith ABEL" })).toBe("édith abel");
  });
});
