// The compact form of a read-batch (docs/read-wire.md): the batch's players column by column in
// one binary message, numbers little-endian, attribute maps one byte per key and player, names one
// block of UTF-8. The transport turns it into Players as it arrives, so the store takes the batch
// without parsing or normalising anything.
import {
  attributeValuesAt,
  hiddenAttributeNames,
  hiddenRecordKeys,
  hiddenValuesAt,
  playerOf,
  recordPositionOrder,
  visibleAttributeNames,
  type Player,
  type PositionCode,
} from "../data/player.ts";

// What the page sends first to be given compact batches.
export const columnarRequest = { type: "batches", form: "columnar" } as const;

// A read-batch whose players the transport has already decoded, with the bytes they came from
// (kept to hand the read's snapshot to its worker far more cheaply than the Players).
export interface DecodedReadBatch {
  readonly decoded: readonly Player[];
  readonly bytes?: Uint8Array;
}

export function isDecodedBatch(payload: unknown): payload is DecodedReadBatch {
  return (
    typeof payload === "object" &&
    payload !== null &&
    Array.isArray((payload as { decoded?: unknown }).decoded)
  );
}

const magic = [0x51, 0x52, 0x42, 0x31]; // "QRB1"
const noName = 0xffff;
const positionCount = 15;
// A name may begin with U+FEFF; it is part of the name, not a byte order mark.
const utf8 = new TextDecoder("utf-8", { ignoreBOM: true });

export function isColumnarBatch(bytes: Uint8Array): boolean {
  return bytes.length >= 20 && magic.every((byte, at) => bytes[at] === byte);
}

// Reads the sections in order; each starts on a four-byte boundary.
class Sections {
  private at: number;
  constructor(
    private readonly bytes: Uint8Array,
    start: number,
  ) {
    this.at = (start + 3) & ~3;
  }
  private take(length: number): number {
    const start = this.at;
    if (start + length > this.bytes.length) throw new Error("read-batch: truncated");
    this.at = (start + length + 3) & ~3;
    return this.bytes.byteOffset + start;
  }
  u32(count: number): Uint32Array {
    return new Uint32Array(this.bytes.buffer, this.take(count * 4), count);
  }
  u16(count: number): Uint16Array {
    return new Uint16Array(this.bytes.buffer, this.take(count * 2), count);
  }
  i16(count: number): Int16Array {
    return new Int16Array(this.bytes.buffer, this.take(count * 2), count);
  }
  u8(count: number): Uint8Array {
    return new Uint8Array(this.bytes.buffer, this.take(count), count);
  }
}

// For each name, the key's place in the batch's key list, or -1 when the batch has no such key.
function slotsOf(names: readonly (string | undefined)[], keys: readonly string[]): Int32Array {
  return Int32Array.from(names, (name) => (name === undefined ? -1 : keys.indexOf(name)));
}

// The batch's players, the same Players the JSON form gives through normalizePlayerRecord. The
// bytes must start on a four-byte boundary of their buffer (a received message always does).
export function decodeColumnarBatch(bytes: Uint8Array): Player[] {
  if (!isColumnarBatch(bytes) || bytes.byteOffset % 4 !== 0) {
    throw new Error("read-batch: not a compact batch");
  }
  const head = new DataView(bytes.buffer, bytes.byteOffset, 20);
  const count = head.getUint32(4, true);
  const attrCount = head.getUint32(8, true);
  const hiddenCount = head.getUint32(12, true);
  const nameBytes = head.getUint32(16, true);
  let at = 20;
  const keys: string[] = [];
  for (let k = 0; k < attrCount + hiddenCount; k++) {
    const length = bytes[at]!;
    keys.push(utf8.decode(bytes.subarray(at + 1, at + 1 + length)));
    at += 1 + length;
  }
  const sections = new Sections(bytes, at);
  const index = sections.u32(count);
  const uid = sections.u32(count);
  const value = sections.u32(count);
  const ca = sections.u16(count);
  const pa = sections.i16(count);
  const height = sections.u16(count);
  const repWorld = sections.u16(count);
  const repHome = sections.u16(count);
  const repCurrent = sections.u16(count);
  sections.u16(count); // birth year: not part of a Player
  const age = sections.u16(count);
  const nameUnits = sections.u16(count);
  sections.u8(count); // birth month: not part of a Player
  const footLeft = sections.u8(count);
  const footRight = sections.u8(count);
  const attrs = sections.u8(count * attrCount);
  const positions = sections.u8(count * positionCount);
  const hiddenBytes = sections.u8(count * hiddenCount);
  const names = utf8.decode(sections.u8(nameBytes));

  const attributes = inListOrder(
    attrs,
    count,
    attrCount,
    slotsOf(visibleAttributeNames, keys.slice(0, attrCount)),
  );
  const hidden = inListOrder(
    hiddenBytes,
    count,
    hiddenCount,
    slotsOf(
      hiddenAttributeNames.map((name) => hiddenRecordKeys[name]),
      keys.slice(attrCount),
    ),
  );
  const attributeStride = visibleAttributeNames.length;
  const hiddenStride = hiddenAttributeNames.length;
  const players = new Array<Player>(count);
  let nameAt = 0;
  for (let i = 0; i < count; i++) {
    const familiarity: Partial<Record<PositionCode, number>> = {};
    const positionBase = i * positionCount;
    let best = 0;
    for (let p = 0; p < positionCount; p++) {
      const level = positions[positionBase + p]!;
      if (level > 0) familiarity[recordPositionOrder[p]!] = level;
      if (level > positions[positionBase + best]!) best = p;
    }
    const units = nameUnits[i]!;
    let name: string | null = null;
    if (units !== noName) {
      name = names.slice(nameAt, nameAt + units);
      nameAt += units;
    }
    players[i] = playerOf(
      uid[i]!,
      index[i]!,
      name,
      age[i]!,
      best === 0 ? "GK" : "OUTFIELD",
      footLeft[i]!,
      footRight[i]!,
      ca[i]!,
      pa[i],
      attributeValuesAt(attributes, i * attributeStride),
      hiddenValuesAt(hidden, i * hiddenStride),
      familiarity,
      value[i],
      height[i],
      repWorld[i]!,
      repHome[i]!,
      repCurrent[i]!,
    );
  }
  return players;
}

// A batch's map values (`width` per player, in the batch's key order) rearranged into one list's
// order: `slots` gives each name's place among the batch's keys, -1 for a key the batch lacks,
// whose values stay 0.
function inListOrder(
  values: Uint8Array,
  count: number,
  width: number,
  slots: Int32Array,
): Uint8Array {
  const stride = slots.length;
  const out = new Uint8Array(count * stride);
  for (let s = 0; s < stride; s++) {
    const slot = slots[s]!;
    if (slot < 0) continue;
    for (let i = 0, from = slot, to = s; i < count; i++, from += width, to += stride) {
      out[to] = values[from]!;
    }
  }
  return out;
}

// A compact batch as the event the store hears.
export function columnarEvent(bytes: Uint8Array) {
  return {
    type: "event" as const,
    event: "read-batch",
    payload: { decoded: decodeColumnarBatch(bytes), bytes } satisfies DecodedReadBatch,
  };
}

// Base64 text (the window's carrier) to bytes on a fresh buffer.
export function base64Bytes(text: string): Uint8Array {
  const native = (Uint8Array as unknown as { fromBase64?: (text: string) => Uint8Array })
    .fromBase64;
  if (native) return native(text);
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}
