import { describe, expect, it } from "vitest";
import { getRole, type SlotCode } from "./catalog";
import type { Formation } from "./formations";
import type { RoleFit } from "./roleFit";
import type { BestXiSlot } from "./squad";
import { placedSlots, xiGapLine } from "./xiSlots";
import { makePlayer } from "../data/testPlayers";

function fit(roleId: string, pct: number): RoleFit {
  const role = getRole(roleId);
  return {
    roleId,
    name: role.name,
    slot: role.slot,
    pct,
    stars: 0,
    source: "test",
    phase: role.phase,
    contributions: [],
  };
}

function placed(slot: SlotCode, uid: number, ipRole: string, pct: number): BestXiSlot {
  return {
    slot,
    player: makePlayer(uid, 10, { name: `P${uid}` }),
    ipRole: fit(ipRole, pct),
    oopRole: fit("OPCentreBack", 90),
  };
}

describe("placedSlots: a slot is weak when its player fits it below 50 %", () => {
  it.each<[string, SlotCode, string, number, number, boolean, boolean]>([
    ["just under the line", "STC", "Poacher", 49.9, 49.9, false, true],
    ["on the line", "STC", "Poacher", 50, 50, false, false],
    ["well above", "STC", "CentreForward", 81.3, 81.3, false, false],
    ["a role played at the slot away from its home slot", "DR", "WingBack", 70, 70, false, false],
    [
      "a centre-back's own role on the left wing: no fit there at all",
      "AML",
      "CentralDefender",
      80,
      0,
      true,
      true,
    ],
  ])("%s", (_label, slot, role, pct, shownFit, outOfPosition, weak) => {
    const formation: Formation = { id: "t", name: "t", slots: [slot] };
    const [result] = placedSlots(formation, {
      slots: [placed(slot, 1, role, pct)],
      ipScore: 0,
      oopScore: 0,
    });
    expect(result).toMatchObject({ slot, fit: shownFit, outOfPosition, weak });
  });

  it("leaves an empty slot unrated and in formation order", () => {
    const formation: Formation = { id: "t", name: "t", slots: ["STC", "GK"] };
    const result = placedSlots(formation, {
      slots: [placed("STC", 1, "Poacher", 70)],
      ipScore: 70,
      oopScore: 90,
    });
    expect(result.map((p) => [p.slot, p.fit, p.weak])).toEqual([
      ["STC", 70, false],
      ["GK", null, false],
    ]);
  });
});

describe("xiGapLine speaks of the placed team", () => {
  const formation: Formation = { id: "t", name: "t", slots: ["STC", "AML", "DCL", "GK"] };
  it.each<[string, BestXiSlot[], string | null]>([
    [
      "names the weak and empty slots",
      [
        placed("STC", 1, "Poacher", 42),
        placed("AML", 2, "CentralDefender", 30.1),
        placed("DCL", 3, "CentralDefender", 75),
      ],
      "Weak in this XI: STC (P1, 42.0%), AML (P2, out of position). Nobody to place at GK.",
    ],
    [
      "has nothing to say when every slot has a player who fits it",
      [
        placed("STC", 1, "Poacher", 50),
        placed("AML", 2, "Winger", 66),
        placed("DCL", 3, "CentralDefender", 75),
        placed("GK", 4, "Goalkeeper", 90),
      ],
      null,
    ],
  ])("%s", (_label, slots, line) => {
    expect(xiGapLine(placedSlots(formation, { slots, ipScore: 0, oopScore: 0 }))).toBe(line);
  });
});
