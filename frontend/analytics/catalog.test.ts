import { describe, expect, it } from "vitest";
import { getRole, listRoles, listStyles, rolesForSlot } from "./catalog";

const ids = (roles: readonly { id: string }[]) => roles.map((r) => r.id);

const ALL_SLOTS = [
  "STCL",
  "STC",
  "STCR",
  "AML",
  "AMCL",
  "AMC",
  "AMCR",
  "AMR",
  "ML",
  "MCL",
  "MC",
  "MCR",
  "MR",
  "WBL",
  "DMCL",
  "DMC",
  "DMCR",
  "WBR",
  "DL",
  "DCL",
  "DC",
  "DCR",
  "DR",
  "GK",
];

describe("role catalog", () => {
  it("holds 40 in-possession and 39 out-of-possession roles in catalog order", () => {
    expect(listRoles()).toHaveLength(79);
    expect(listRoles("IP")).toHaveLength(40);
    const oop = listRoles("OOP");
    expect(oop).toHaveLength(39);
    expect(oop[0]!.id).toBe("OPGoalkeeper");
    expect(oop[38]!.id).toBe("OPSplittingOutletCentreForward");
    expect(ids(listRoles())).toEqual([...ids(listRoles("IP")), ...ids(oop)]);
    expect(new Set(ids(listRoles())).size).toBe(79);
  });

  it("gives every role 4 key and 5 distinct preferable attributes, a legal home slot and a consistent type", () => {
    for (const role of listRoles()) {
      expect(role.key).toHaveLength(4);
      expect(role.preferable).toHaveLength(5);
      expect(new Set([...role.key, ...role.preferable]).size).toBe(9);
      expect(role.type).toBe(role.slot === "GK" ? "GK" : "outfield");
      expect(ids(rolesForSlot(role.slot, role.phase))).toContain(role.id);
      if (role.phase === "OOP") expect(role.name.startsWith("OP ")).toBe(true);
    }
    expect(listRoles().filter((r) => r.type === "GK")).toHaveLength(6);
  });

  it("keeps the single-t ids while the names say Attacking", () => {
    expect(getRole("OPAtackingMidfielder").name).toBe("OP Attacking Midfielder");
    expect(getRole("OPTrackingAtackingMidfielder").name).toBe("OP Tracking Attacking Midfielder");
    expect(getRole("OPSplittingOutletAtackingMidfielder").slot).toBe("AMCL");
    expect(() => getRole("OPAttackingMidfielder")).toThrow(
      new Error("Unknown roleId: OPAttackingMidfielder"),
    );
  });

  it("answers slot lookups by phase", () => {
    expect(ids(rolesForSlot("GK"))).toEqual([
      "Goalkeeper",
      "BallPlayingGoalkeeper",
      "NoNonsenseGoalkeeper",
      "OPGoalkeeper",
      "OPSweeperKeeper",
      "OPLineKeeper",
    ]);
    expect(rolesForSlot("DC", "IP")).toHaveLength(4);
    for (const side of ["DCL", "DCR"]) {
      const extra = ids(rolesForSlot(side, "IP")).filter(
        (id) => !ids(rolesForSlot("DC", "IP")).includes(id),
      );
      expect(extra.sort()).toEqual(["OverlappingCentreBack", "WideCentreBack"]);
    }
    for (const slot of ["DC", "DCL", "DCR"])
      expect(ids(rolesForSlot(slot, "IP"))).toContain("Libero");
    expect(ids(rolesForSlot("AMR", "IP"))).toEqual(ids(rolesForSlot("AML", "IP")));
    expect(rolesForSlot("AMR", "IP").every((r) => r.slot === "AML")).toBe(true);
    expect(ids(rolesForSlot("STCL", "OOP"))).toContain("OPSplittingOutletCentreForward");
    expect(ids(rolesForSlot("STC", "OOP"))).not.toContain("OPSplittingOutletCentreForward");
  });

  it.each(["BOTH", "ip", "toString", "constructor", "__proto__"])(
    "gives empty lists for the unknown phase %j",
    (phase) => {
      expect(rolesForSlot("GK", phase as never)).toEqual([]);
      expect(listRoles(phase as never)).toEqual([]);
    },
  );

  it.each(["XX", "toString", "gk"])("gives an empty list for the unknown slot %j", (slot) => {
    expect(rolesForSlot(slot)).toEqual([]);
    expect(rolesForSlot(slot, "OOP")).toEqual([]);
  });

  it("covers every slot in both phases and makes every role legal somewhere", () => {
    const legal = new Set<string>();
    for (const slot of ALL_SLOTS) {
      expect(rolesForSlot(slot, "IP").length).toBeGreaterThan(0);
      expect(rolesForSlot(slot, "OOP").length).toBeGreaterThan(0);
      for (const r of rolesForSlot(slot)) legal.add(r.id);
    }
    expect(legal.size).toBe(79);
  });

  it("lists ten styles with three favoured attributes each", () => {
    const styles = listStyles();
    expect(styles.map((s) => s.id)).toEqual([
      "ControlPossession",
      "Gegenpress",
      "TikiTaka",
      "VerticalTikiTaka",
      "WingPlay",
      "RouteOne",
      "FluidCounterAttack",
      "DirectCounterAttack",
      "Catenaccio",
      "LowBlock",
    ]);
    for (const s of styles) expect(s.favouredAttributes).toHaveLength(3);
    expect(styles[1]!.description).toContain("—");
  });

  it("hands out frozen data", () => {
    expect(Object.isFrozen(getRole("Poacher"))).toBe(true);
    expect(Object.isFrozen(getRole("Poacher").key)).toBe(true);
    expect(Object.isFrozen(listRoles())).toBe(true);
    expect(Object.isFrozen(listStyles()[0])).toBe(true);
  });
});
