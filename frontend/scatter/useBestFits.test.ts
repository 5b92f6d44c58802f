import { describe, expect, it } from "vitest";
import { fitTableOf } from "../analytics/fitTable.ts";
import { bestFitOfPhase } from "../analytics/roleFit.ts";
import { drain } from "../data/steps.ts";
import { makePlayer, withAttributes } from "../data/testPlayers.ts";
import { ListScoring } from "../state/scoring.ts";
import { bestFitColumn } from "./useBestFits.ts";

describe("the best role fit column", () => {
  const players = [
    makePlayer(1, 12),
    makePlayer(2, 9, {
      positionFamiliarity: { STC: 20, AMR: 12 },
      attributes: withAttributes(["Finishing", "Pace"], 18),
    }),
    makePlayer(3, 14, { type: "GK", positionFamiliarity: { GK: 20 } }),
    makePlayer(4, 11, { positionFamiliarity: { DC: 15, DMC: 1 } }),
    makePlayer(5, 10, { positionFamiliarity: {} }),
  ];

  it("waits for the list's fit table, then gives the profile's best in-possession fits", () => {
    // A queue that never runs: the table stays as the read left it until drained here.
    const scoring = new ListScoring(players, [], { queue: () => {} });
    expect(bestFitColumn(players, scoring.provider)).toBeNull();
    drain(fitTableOf(scoring.provider)!.fill());
    const expected = players.map((p) => bestFitOfPhase(p, "IP", scoring.provider)?.pct ?? NaN);
    expect([...bestFitColumn(players, scoring.provider)!]).toEqual(expected);
    expect(expected.filter((pct) => Number.isNaN(pct))).toHaveLength(1);
    // A filtered list is a part of the table's.
    expect([...bestFitColumn(players.slice(1, 3), scoring.provider)!]).toEqual(
      expected.slice(1, 3),
    );
  });
});
