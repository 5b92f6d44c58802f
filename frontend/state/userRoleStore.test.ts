import { describe, expect, it } from "vitest";
import { weightsFrom, type UserRole } from "../analytics/userRoles.ts";
import { MemoryStorage } from "../data/test-support.ts";
import { makePlayer } from "../data/testPlayers.ts";
import { createAppStore, roleFits, sampleSource, shownColumns, sortedPlayers } from "./store.ts";

const runner: UserRole = {
  name: "Runner",
  phase: "IP",
  slot: "AML",
  weights: weightsFrom((attr) => (attr === "Pace" ? 5 : 0)),
};

// Three players whose Pace alone decides the Runner's fit: 40 %, 90 %, 65 %.
const players = [8, 18, 13].map((pace, i) =>
  makePlayer(i + 1, 10, { name: `P${i + 1}`, attributes: { Pace: pace } }),
);
const reader = {
  getPlayers: () => players,
  getKnowledge: () => null as never,
  rangeProvenance: () => "approx" as const,
};

function storeOn(storage: MemoryStorage) {
  const store = createAppStore({ storage: () => storage });
  store.setState({ source: sampleSource(reader), mode: "full" });
  return store;
}

describe("user roles in the store", () => {
  it("keeps the roles as {version, data} and finds them again after a restart", () => {
    const storage = new MemoryStorage();
    const store = storeOn(storage);
    expect(store.getState().saveUserRole(null, { ...runner, name: "  Runner " })).toBeNull();
    expect(JSON.parse(storage.getItem("quorvane.userRoles")!)).toEqual({
      version: 1,
      data: [runner],
    });
    expect(storeOn(storage).getState().userRoles).toEqual([runner]);
    // A name the user has, whatever its case, is refused and nothing changes.
    expect(store.getState().saveUserRole(null, { ...runner, name: "RUNNER" })).toBe(
      "You already have a role named “RUNNER”",
    );
    expect(store.getState().userRoles).toEqual([runner]);
  });

  it("rates the players for a role's column, sorts by it, and keeps the column through a rename", () => {
    const storage = new MemoryStorage();
    const store = storeOn(storage);
    store.getState().saveUserRole(null, runner);
    const provider = roleFits(store.getState());
    store.getState().setTableColumns(["fit:user:runner"]);
    const column = shownColumns(store.getState()).at(-1)!;
    expect(column.label).toBe("Fit: Runner");
    expect(players.map(column.cell)).toEqual(["40.0%", "90.0%", "65.0%"]);
    store.getState().sortTable("fit:user:runner");
    store.getState().sortTable("fit:user:runner");
    const order = sortedPlayers(store.getState()).map((p) => p.name);
    expect(order[0]).toBe("P2");
    expect(order.at(-1)).toBe("P1");

    // A changed role is a new provider: no fit of the old weights is kept.
    const sprinter = { ...runner, name: "Sprinter", weights: weightsFrom(() => 1) };
    expect(store.getState().saveUserRole("Runner", sprinter)).toBeNull();
    expect(roleFits(store.getState())).not.toBe(provider);
    expect(store.getState().tableColumns).toEqual(["fit:user:sprinter"]);
    expect(shownColumns(store.getState()).at(-1)!.label).toBe("Fit: Sprinter");
    expect(storeOn(storage).getState().tableColumns).toEqual(["fit:user:sprinter"]);

    store.getState().deleteUserRole("Sprinter");
    expect(store.getState().userRoles).toEqual([]);
    expect(store.getState().tableColumns).toEqual([]);
  });

  it("imports a roles file beside the user's roles, or nothing with the problem named", () => {
    const store = storeOn(new MemoryStorage());
    store.getState().saveUserRole(null, runner);
    const bad = JSON.stringify({ version: 1, data: [{ ...runner, name: "Other", slot: "LW" }] });
    expect(store.getState().importUserRoles(bad)).toBe("Role “Other”: “LW” is not a slot");
    expect(store.getState().userRoles).toEqual([runner]);
    const good = JSON.stringify({ version: 1, data: [{ ...runner, name: "Other" }] });
    expect(store.getState().importUserRoles(good)).toBeNull();
    expect(store.getState().userRoles.map((r) => r.name)).toEqual(["Runner", "Other"]);
  });
});
