// The formations the best XI can be built for. Each lists its slots in the order the best XI
// fills them: forwards first and the goalkeeper last, so the scarce attacking places take the
// players who suit them before the rest of the side is chosen.
import type { SlotCode } from "./catalog";

export interface Formation {
  readonly id: string;
  readonly name: string;
  /** In the order the best XI fills them. */
  readonly slots: readonly SlotCode[];
}

function formation(id: string, name: string, slots: SlotCode[]): Formation {
  return Object.freeze({ id, name, slots: Object.freeze(slots) });
}

// The exports' team analysis uses this one.
// prettier-ignore
export const formation4231DmWide = formation("4231-dm-wide", "4-2-3-1 DM Wide", [
  "STC", "AML", "AMC", "AMR", "DMCL", "DMCR", "DL", "DCL", "DCR", "DR", "GK",
]);

// In the order the formation choice offers them; the label is what the choice shows.
// prettier-ignore
export const formationChoices: readonly { readonly label: string; readonly formation: Formation }[] = Object.freeze([
  { label: "4-2-3-1", formation: formation4231DmWide },
  { label: "4-3-3", formation: formation("433-dm-wide", "4-3-3 DM Wide", ["STC", "AML", "AMR", "MCL", "MCR", "DMC", "DL", "DCL", "DCR", "DR", "GK"]) },
  { label: "4-4-2", formation: formation("442", "4-4-2", ["STCL", "STCR", "ML", "MR", "MCL", "MCR", "DL", "DCL", "DCR", "DR", "GK"]) },
  { label: "3-5-2", formation: formation("352", "3-5-2", ["STCL", "STCR", "WBL", "WBR", "MCL", "MC", "MCR", "DCL", "DC", "DCR", "GK"]) },
  { label: "4-1-4-1", formation: formation("4141", "4-1-4-1", ["STC", "ML", "MR", "MCL", "MCR", "DMC", "DL", "DCL", "DCR", "DR", "GK"]) },
  { label: "5-3-2", formation: formation("532", "5-3-2", ["STCL", "STCR", "MCL", "MC", "MCR", "WBL", "WBR", "DCL", "DC", "DCR", "GK"]) },
]);

/** The built-in formations by id. */
export const formations: Readonly<Record<string, Formation>> = Object.freeze(
  Object.fromEntries(formationChoices.map(({ formation }) => [formation.id, formation])),
);
