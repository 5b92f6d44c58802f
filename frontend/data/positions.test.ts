import { describe, expect, it } from "vitest";
import { positionCodes, type PositionFamiliarity } from "./player.ts";
import {
  bestPosition,
  positionBand,
  positionSide,
  positionsSummary,
  scanOrder,
} from "./positions.ts";

describe("position tables", () => {
  it("scans band by band, central before left before right", () => {
    // prettier-ignore
    expect(scanOrder).toEqual([
      "GK", "DCL", "DC", "DCR", "DL", "DR", "WBL", "WBR", "DMCL", "DMC", "DMCR", "MCL", "MC",
      "MCR", "ML", "MR", "AMCL", "AMC", "AMCR", "AML", "AMR", "STCL", "STC", "STCR",
    ]);
  });

  it("gives every code a band and treats central sub-slots as central", () => {
    expect(positionCodes.map((code) => positionBand[code]).join(" ")).toBe(
      "GK D D D D D WB WB DM DM DM M M M M M AM AM AM AM AM ST ST ST",
    );
    expect(positionCodes.map(positionSide).join("")).toBe("CLCCCRLRCCCLCCCRLCCCRCCC");
  });
});

describe("positionsSummary and bestPosition", () => {
  it.each<[PositionFamiliarity, string, string]>([
    [{ DC: 15, DCL: 15 }, "D (C)", "D (C)"],
    [{ DR: 14, WBR: 18 }, "D (R), WB (R)", "WB (R)"],
    [{ AML: 19, AMR: 19 }, "AM (RL)", "AM (L)"],
    [{ AMR: 19, AML: 20 }, "AM (RL)", "AM (L)"],
    [{ AMC: 12, AMR: 11, AML: 10 }, "AM (RLC)", "AM (C)"],
    [{ GK: 19, DC: 19 }, "GK, D (C)", "GK"],
    [{ STCR: 16, DMC: 10, ML: 3 }, "DM (C), ST (C)", "ST (C)"],
    [{ DC: 15, DCR: 16, DMC: 20 }, "D (C), DM (C)", "DM (C)"],
    [{ DR: 14, DC: 14 }, "D (RC)", "D (C)"],
    [{ MC: 9 }, "", "M (C)"],
    [{ MR: 1 }, "", "M (R)"],
    [{ DC: 10, WBL: 0 }, "D (C)", "D (C)"],
    [{}, "", "—"],
  ])("%o → summary %j, best %j", (familiarity, summary, best) => {
    expect(positionsSummary(familiarity)).toBe(summary);
    expect(bestPosition(familiarity)).toBe(best);
  });
});
