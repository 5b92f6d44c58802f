// How well the placed best XI fills its formation, slot by slot: a placed player fits his slot by
// his in-possession role there, and a role that is not played at the slot (the best XI falls back
// on a player's own best role when nobody fits a slot) counts as no fit at all. A slot whose
// placed player fits below 50 % is weak, and the team's gap line names it.
import type { SlotCode } from "./catalog";
import type { Formation } from "./formations";
import { RoleFitProvider, rolesAtSlot, type RoleFitService } from "./roleFit";
import type { BestXi, BestXiSlot } from "./squad";

export const weakFitBelow = 50;

export interface PlacedSlot {
  slot: SlotCode;
  // The player placed there, or null when the slot stayed empty.
  entry: BestXiSlot | null;
  // His fit at the slot, 0 to 100; 0 when his role is not played there. Null for an empty slot.
  fit: number | null;
  outOfPosition: boolean;
  weak: boolean;
}

export function placedSlots(
  formation: Formation,
  xi: BestXi,
  provider: RoleFitService = new RoleFitProvider(),
): PlacedSlot[] {
  const bySlot = new Map(xi.slots.map((entry) => [entry.slot, entry]));
  return formation.slots.map((slot) => {
    const entry = bySlot.get(slot) ?? null;
    if (!entry) return { slot, entry, fit: null, outOfPosition: false, weak: false };
    const outOfPosition = !rolesAtSlot(provider, slot, "IP").some(
      (role) => role.id === entry.ipRole.roleId,
    );
    const fit = outOfPosition ? 0 : entry.ipRole.pct;
    return { slot, entry, fit, outOfPosition, weak: fit < weakFitBelow };
  });
}

// What the placed team lacks, in one line; null when every slot has a player who fits it.
export function xiGapLine(placed: readonly PlacedSlot[]): string | null {
  const weak = placed.filter((p) => p.weak);
  const empty = placed.filter((p) => p.entry === null).map((p) => p.slot);
  const parts: string[] = [];
  if (weak.length > 0) {
    const slots = weak.map((p) =>
      p.outOfPosition
        ? `${p.slot} (${p.entry!.player.name}, out of position)`
        : `${p.slot} (${p.entry!.player.name}, ${p.fit!.toFixed(1)}%)`,
    );
    parts.push(`Weak in this XI: ${slots.join(", ")}.`);
  }
  if (empty.length > 0) parts.push(`Nobody to place at ${empty.join(", ")}.`);
  return parts.length > 0 ? parts.join(" ") : null;
}
