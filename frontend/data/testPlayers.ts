// Hand-built players for the analytics tests: plain literals of the documented Player shape,
// every attribute set to one value unless a test says otherwise.
import {
  hiddenAttributeNames,
  visibleAttributeNames,
  type Player,
  type VisibleAttributeName,
} from "./player.ts";

export type PlayerOverrides = Omit<Partial<Player>, "attributes"> & {
  attributes?: Partial<Record<VisibleAttributeName, number>>;
};

export function makePlayer(uid: number, fill: number, overrides: PlayerOverrides = {}): Player {
  const attributes = Object.fromEntries(visibleAttributeNames.map((n) => [n, fill])) as Record<
    VisibleAttributeName,
    number
  >;
  Object.assign(attributes, overrides.attributes);
  return {
    uid,
    index: uid,
    name: `Player ${uid}`,
    age: 25,
    squadNumber: null,
    club: null,
    nationality: "ENG",
    secondNationalities: [],
    type: "OUTFIELD",
    foot: { left: 10, right: 15 },
    ca: 120,
    pa: 140,
    hidden: Object.fromEntries(hiddenAttributeNames.map((n) => [n, 10])) as Player["hidden"],
    traits: [],
    positionFamiliarity: { MC: 18 },
    value: null,
    wage: null,
    contractExpiry: null,
    loanStatus: null,
    stats: null,
    ...overrides,
    attributes,
  };
}

/** Every attribute at `fill`, the named ones at `high`. */
export function withAttributes(
  names: readonly VisibleAttributeName[],
  high: number,
): Partial<Record<VisibleAttributeName, number>> {
  return Object.fromEntries(names.map((n) => [n, high]));
}
