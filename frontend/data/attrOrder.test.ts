// The back end writes each player's "attrs" under the names of src/reader/attr_order.json. A name
// the model does not know would be dropped without a word when a record becomes a player.
import { readFileSync } from "node:fs";
import { expect, it } from "vitest";
import { visibleAttributeNames } from "./player";

const backEndNames = Object.keys(
  JSON.parse(
    readFileSync(new URL("../../src/reader/attr_order.json", import.meta.url), "utf8"),
  ) as Record<string, number>,
);

it("knows every attribute name the back end writes", () => {
  const known = new Set<string>(visibleAttributeNames);
  expect(backEndNames.length).toBeGreaterThan(0);
  expect(backEndNames.filter((name) => !known.has(name))).toEqual([]);
});
