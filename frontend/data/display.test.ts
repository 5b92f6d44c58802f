import { describe, expect, it } from "vitest";
import {
  attributeDisplay,
  attributeLabels,
  colourBand,
  emphasisLevel,
  footLabel,
  goalkeepingAttributes,
  loanStatusLabel,
  mentalAttributes,
  physicalAttributes,
  technicalAttributes,
  type Mode,
} from "./display.ts";
import { formatMoney } from "./money.ts";
import type { AttributeKnowledge } from "./player.ts";

describe("formatMoney", () => {
  it.each([
    [14_000_000, "£14M"],
    [16_500_000, "£16.5M"],
    [1_150_000, "£1.1M"],
    [1_250_000, "£1.3M"],
    [1_000_000, "£1M"],
    [999_950_000, "£1000M"],
    [42_000, "£42k"],
    [42_500, "£43k"],
    [42_499, "£42k"],
    [999_500, "£1000k"],
    [1_000, "£1k"],
    [999, "£999"],
    [0, "£0"],
    [null, "—"],
    [undefined, "—"],
  ])("GBP %s → %s", (amount, text) => {
    expect(formatMoney(amount)).toBe(text);
    expect(formatMoney(amount, "GBP")).toBe(text);
  });

  it("writes other currencies compactly in the platform's way", () => {
    const expected = new Intl.NumberFormat(undefined, {
      style: "currency",
      currency: "EUR",
      notation: "compact",
      maximumFractionDigits: 1,
    }).format(16_500_000);
    expect(formatMoney(16_500_000, "EUR")).toBe(expected);
    expect(expected).toMatch(/16[.,]5/);
  });

  it.each([
    ["EUR", "—"],
    ["not a code", "—"],
  ])("null is a dash in %s", (currency, text) => {
    expect(formatMoney(null, currency)).toBe(text);
  });

  it("falls back to the code and plain digits when the formatter refuses the code", () => {
    expect(formatMoney(1_234_567, "EURO")).toBe("EURO 1234567");
  });
});

describe("footLabel", () => {
  it.each([
    [{ left: 14, right: 14 }, "R/L"],
    [{ left: 20, right: 14 }, "R/L"],
    [{ left: 9, right: 17 }, "R"],
    [{ left: 15, right: 13 }, "L"],
    [{ left: 13, right: 13 }, "R"],
    [{ left: 13, right: 12 }, "L"],
  ])("%o → %s", (foot, label) => expect(footLabel(foot)).toBe(label));
});

describe("loanStatusLabel", () => {
  it.each([
    ["in", "Loan in"],
    ["out", "Loan out"],
    [null, ""],
    [undefined, ""],
    ["IN", ""],
  ])("%s → %j", (status, label) => expect(loanStatusLabel(status)).toBe(label));
});

describe("attributeDisplay", () => {
  const range: AttributeKnowledge = { lo: 12, hi: 15 };
  it.each<[AttributeKnowledge, Mode, boolean, ReturnType<typeof attributeDisplay>]>([
    ["unknown", "scout", true, { display: "-", value: null, approx: false }],
    ["exact", "scout", true, { display: "14", value: 14, approx: false }],
    [range, "scout", false, { display: "12–15", value: null, approx: false }],
    [range, "scout", true, { display: "12–15", value: null, approx: true }],
    [range, "full", true, { display: "14", value: 14, approx: false }],
    ["unknown", "moneyball", false, { display: "14", value: 14, approx: false }],
  ])("%o in %s (approx %s)", (knowledge, mode, approx, shown) => {
    expect(attributeDisplay(14, knowledge, mode, approx)).toEqual(shown);
  });

  it("defaults the approx flag to false", () => {
    expect(attributeDisplay(3, { lo: 1, hi: 5 }, "scout").approx).toBe(false);
  });
});

describe("colourBand", () => {
  it.each([
    [5.99, "attr", "low"],
    [6, "attr", "average"],
    [10.99, "attr", "average"],
    [11, "attr", "good"],
    [15.99, "attr", "good"],
    [16, "attr", "excellent"],
    [160, "ability", "excellent"],
    [159, "ability", "good"],
    [110, "ability", "good"],
    [109, "ability", "average"],
    [60, "ability", "average"],
    [59, "ability", "low"],
    [80, "pct", "excellent"],
    [79.9, "pct", "good"],
    [55, "pct", "good"],
    [54.9, "pct", "average"],
    [30, "pct", "average"],
    [29.9, "pct", "low"],
    [12, "other", "good"],
  ])("%s on %s → %s", (value, scale, band) => expect(colourBand(value, scale)).toBe(band));
});

describe("emphasisLevel", () => {
  it.each([
    [0, 0],
    [0.5, 0],
    [1, 1],
    [2, 1],
    [3, 2],
    [4, 2],
    [5, 3],
    [9, 3],
  ])("weight %s → %s", (weight, level) => expect(emphasisLevel(weight)).toBe(level));
});

describe("attribute labels and groups", () => {
  it("labels all 60 names, most as themselves", () => {
    expect(Object.keys(attributeLabels)).toHaveLength(60);
    expect(attributeLabels.Corners).toBe("Corners");
    expect(attributeLabels.FreeKicks).toBe("Free Kick Taking");
    expect(attributeLabels.RushingOut).toBe("Rushing Out (Tendency)");
    expect(attributeLabels.TendencyToPunch).toBe("Punching (Tendency)");
    expect(attributeLabels.ImportantMatches).toBe("Important Matches");
    expect(attributeLabels.Versatility).toBe("Versatility");
  });

  it("splits the visible names into the four display groups", () => {
    expect(technicalAttributes).toHaveLength(14);
    // prettier-ignore
    expect(goalkeepingAttributes).toEqual([
      "AerialReach", "CommandOfArea", "Communication", "Handling", "Kicking", "OneOnOnes",
      "Reflexes", "RushingOut", "Throwing", "TendencyToPunch", "Eccentricity",
    ]);
    expect(mentalAttributes[0]).toBe("Aggression");
    expect(mentalAttributes.at(-1)).toBe("WorkRate");
    // prettier-ignore
    expect(physicalAttributes).toEqual([
      "Acceleration", "Agility", "Balance", "JumpingReach", "NaturalFitness", "Pace", "Stamina",
      "Strength",
    ]);
  });
});
