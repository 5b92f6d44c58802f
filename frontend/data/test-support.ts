// Hand-built wire records and storage in memory, shared by the tests.
import { visibleAttributeNames, type PlayerRecord } from "./player.ts";

// A record as the back end sends it: attrs carry the 45 names the game stores (no Eccentricity,
// no OffTheBall), positions the 15 numbers in the game's order (here DC 18, DCR 15).
export function wireRecord(overrides: Partial<PlayerRecord> = {}): PlayerRecord {
  const attrs: Record<string, number> = {};
  visibleAttributeNames.forEach((name, i) => {
    if (name !== "Eccentricity" && name !== "OffTheBall") attrs[name] = (i % 20) + 1;
  });
  return {
    index: 12,
    uid: 29179241,
    attrs,
    positions: [0, 0, 18, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0],
    ca: 140,
    pa: 165,
    name: "Rafe Dunmore",
    value: 12500000,
    height: 188,
    rep_world: 4200,
    rep_home: 6100,
    rep_current: 5000,
    birth_year: 2001,
    birth_month: 5,
    age: 25,
    foot_left: 9,
    foot_right: 18,
    hidden: {
      adaptability: 11,
      ambition: 14,
      controversy: 3,
      loyalty: 12,
      pressure: 15,
      professionalism: 17,
      sportsmanship: 10,
      temperament: 13,
    },
    ...overrides,
  };
}

// `count` records with uids from `firstUid` up, named after their uid.
export function wireRecords(count: number, firstUid: number): PlayerRecord[] {
  return Array.from({ length: count }, (_, i) =>
    wireRecord({ uid: firstUid + i, index: firstUid + i, name: `Player ${firstUid + i}` }),
  );
}

// What one read_players call does: the events it emits, in order, then its answer.
export class MemoryStorage {
  readonly items = new Map<string, string>();
  getItem(key: string): string | null {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string): void {
    this.items.set(key, value);
  }
}
