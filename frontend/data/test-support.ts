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

// A compact batch written from the layout in docs/read-wire.md: header, keys, then each column
// starting on a four-byte boundary.
export function compactBatch(players: PlayerRecord[]): Uint8Array {
  const bytes: number[] = [];
  const align = () => {
    while (bytes.length % 4 !== 0) bytes.push(0);
  };
  const uint = (value: number, size: number) => {
    for (let b = 0; b < size; b++) bytes.push((value >>> (8 * b)) & 0xff);
  };
  const attrKeys = Object.keys(players[0]?.attrs ?? {}).sort();
  const hiddenKeys = Object.keys(players[0]?.hidden ?? {}).sort();
  const utf8 = new TextEncoder();
  const nameBlock = players.flatMap((p) => (p.name == null ? [] : [...utf8.encode(p.name)]));
  bytes.push(..."QRB1".split("").map((c) => c.charCodeAt(0)));
  for (const n of [players.length, attrKeys.length, hiddenKeys.length, nameBlock.length])
    uint(n, 4);
  for (const key of [...attrKeys, ...hiddenKeys]) bytes.push(key.length, ...utf8.encode(key));
  align();
  const column = (size: number, field: (p: PlayerRecord) => number) => {
    for (const p of players) uint(field(p), size);
    align();
  };
  column(4, (p) => p.index);
  column(4, (p) => p.uid);
  column(4, (p) => p.value ?? 0);
  column(2, (p) => p.ca);
  column(2, (p) => (p.pa ?? 0) & 0xffff);
  column(2, (p) => p.height ?? 0);
  column(2, (p) => p.rep_world);
  column(2, (p) => p.rep_home);
  column(2, (p) => p.rep_current);
  column(2, (p) => p.birth_year ?? 0);
  column(2, (p) => p.age);
  column(2, (p) => (p.name == null ? 0xffff : p.name.length));
  column(1, (p) => p.birth_month ?? 0);
  column(1, (p) => p.foot_left);
  column(1, (p) => p.foot_right);
  for (const p of players) for (const key of attrKeys) bytes.push(p.attrs![key]!);
  align();
  for (const p of players) bytes.push(...p.positions!);
  align();
  for (const p of players) for (const key of hiddenKeys) bytes.push(p.hidden![key]!);
  align();
  bytes.push(...nameBlock);
  align();
  return Uint8Array.from(bytes);
}
