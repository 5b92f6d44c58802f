import { describe, expect, it } from "vitest";
import { readDevMode } from "./devMode.ts";

describe("developer mode", () => {
  const storage = (value: string | null) => () => ({ getItem: () => value });
  it.each([
    ["?dev=1", null, true],
    ["?dev=0", null, false],
    ["", "0", true],
    ["", "", false],
    ["", null, false],
  ])("address %j with stored %j is %s", (search, stored, on) => {
    expect(readDevMode(search, storage(stored))).toBe(on);
  });

  it("is off when storage cannot be read", () => {
    const broken = () => ({
      getItem: (): string | null => {
        throw new Error("denied");
      },
    });
    expect(readDevMode("", broken)).toBe(false);
  });
});
