// @vitest-environment jsdom
import { cleanup, render, within } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import type { Mode } from "../data/display.ts";
import { hiddenAttributeNames, type KnowledgeMap, type Player } from "../data/player.ts";
import { exactKnowledge, normalizePlayerRecord } from "../data/player.ts";
import { sampleRows } from "../data/sample.ts";
import { wireRecord } from "../data/test-support.ts";
import { AttributeGrid, type WeightedAttribute } from "./AttributeGrid.tsx";

afterEach(cleanup);

const outfieldRow = sampleRows.find((row) => row.player.type === "OUTFIELD")!;
const both = sampleRows.find((row) => row.player.type === "BOTH")!.player;
const keeper = sampleRows.find((row) => row.player.type === "GK")!.player;

// The browser reports colours as rgb(); the band table lists them in hex.
function rgb(hex: string): string {
  const [r, g, b] = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
  return `rgb(${r}, ${g}, ${b})`;
}

function row(container: HTMLElement, name: string) {
  const element = container.querySelector<HTMLElement>(`[data-attribute="${name}"]`);
  if (!element) throw new Error(`no row for ${name}`);
  const value = element.querySelector<HTMLElement>("[data-value]")!;
  const level = (side: string) =>
    Number(element.querySelector(`[data-bar="${side}"]`)!.getAttribute("data-level"));
  return {
    element,
    text: value.textContent,
    colour: value.style.color,
    ip: level("ip"),
    oop: level("oop"),
  };
}

function grid(
  player: Player,
  options: {
    knowledge?: KnowledgeMap | null;
    mode?: Mode;
    ip?: WeightedAttribute[];
    oop?: WeightedAttribute[];
  } = {},
) {
  const knowledge = options.knowledge === undefined ? outfieldRow.knowledge : options.knowledge;
  return render(
    <AttributeGrid
      player={player}
      knowledge={knowledge}
      mode={options.mode ?? "scout"}
      inPossession={options.ip}
      outOfPossession={options.oop}
    />,
  ).container;
}

describe("AttributeGrid", () => {
  it.each([
    ["an outfield player", outfieldRow.player, ["Technical", "Mental", "Physical"], 14],
    ["a goalkeeper", keeper, ["Goalkeeping", "Mental", "Physical"], 11],
    ["a player who is both", both, ["Goalkeeping", "Mental", "Physical"], 11],
  ])("shows %s three columns, never hidden attributes", (_label, player, titles, first) => {
    const container = grid(player);
    const columns = [...container.querySelectorAll("section")];
    expect(columns.map((c) => within(c).getByRole("heading").textContent)).toEqual(titles);
    expect(columns.map((c) => c.querySelectorAll("[data-attribute]").length)).toEqual([
      first,
      14,
      8,
    ]);
    for (const name of hiddenAttributeNames) {
      expect(container.querySelector(`[data-attribute="${name}"]`)).toBeNull();
    }
  });

  it("lists each group in order under its display labels, the full label as tooltip", () => {
    const container = grid(keeper);
    const names = [
      ...container.querySelectorAll("section")[0]!.querySelectorAll("[data-attribute]"),
    ].map((r) => r.getAttribute("data-attribute"));
    expect(names.slice(0, 3)).toEqual(["AerialReach", "CommandOfArea", "Communication"]);
    const label = row(container, "RushingOut").element.querySelector("[title]")!;
    expect(label.getAttribute("title")).toBe("Rushing Out (Tendency)");
    expect(label.textContent).toBe("Rushing Out (Tendency)");
  });

  it("hides unscouted values and shows ranges in grey in scout mode, true values in full mode", () => {
    const player = {
      ...outfieldRow.player,
      attributes: { ...outfieldRow.player.attributes, Pace: 17, Vision: 13, Flair: 4 },
    };
    const knowledge = {
      ...outfieldRow.knowledge,
      Pace: { lo: 12, hi: 15 },
      Vision: "unknown",
      Flair: "exact",
    } as KnowledgeMap;

    const scout = grid(player, { knowledge, mode: "scout" });
    expect(row(scout, "Pace")).toMatchObject({ text: "12–15", colour: rgb("#6B7280") });
    expect(row(scout, "Vision")).toMatchObject({ text: "-", colour: rgb("#6B7280") });
    expect(row(scout, "Flair")).toMatchObject({ text: "4", colour: rgb("#D00303") });
    cleanup();

    const full = grid(player, { knowledge, mode: "full" });
    expect(row(full, "Pace")).toMatchObject({ text: "17", colour: rgb("#0AFF6F") });
    expect(row(full, "Vision")).toMatchObject({ text: "13", colour: rgb("#0A8D14") });
  });

  it.each<[string, number[], string, Mode]>([
    ["an outfield player", [0, 0, 18, 15], "OffTheBall", "scout"],
    ["an outfield player", [0, 0, 18, 15], "OffTheBall", "full"],
    ["a goalkeeper", [20], "Eccentricity", "full"],
  ])(
    "shows %s read from the game without %s: — and a note, not 0 (%s)",
    (_l, positions, name, mode) => {
      const player = normalizePlayerRecord(wireRecord({ positions }));
      const container = grid(player, { knowledge: exactKnowledge, mode });
      const value = row(container, name).element.querySelector<HTMLElement>("[data-value]")!;
      expect(value.textContent).toBe("—");
      expect(value.getAttribute("title")).toBe("Not read from the game");
      expect(value.style.color).toBe(rgb("#6B7280"));
      // What was read keeps its value and no note.
      const read = row(container, "Strength").element.querySelector<HTMLElement>("[data-value]")!;
      expect(read.textContent).toBe(String(player.attributes.Strength));
      expect(read.getAttribute("title")).toBeNull();
    },
  );

  it("treats a missing knowledge map as nothing scouted", () => {
    const container = grid(outfieldRow.player, { knowledge: null, mode: "scout" });
    expect(row(container, "Pace").text).toBe("-");
    cleanup();
    const full = grid(outfieldRow.player, { knowledge: null, mode: "moneyball" });
    expect(row(full, "Pace").text).toBe(String(outfieldRow.player.attributes.Pace));
  });

  it("draws bars by role weight, invisible where a phase has no role", () => {
    const ip = [
      { attr: "Passing", weight: 5 },
      { attr: "Vision", weight: 3 },
      { attr: "Pace", weight: 1 },
    ];
    const container = grid(outfieldRow.player, { ip });
    expect(row(container, "Passing")).toMatchObject({ ip: 3, oop: 0 });
    expect(row(container, "Vision")).toMatchObject({ ip: 2, oop: 0 });
    expect(row(container, "Pace")).toMatchObject({ ip: 1, oop: 0 });
    expect(row(container, "Strength")).toMatchObject({ ip: 0, oop: 0 });
    const hidden = row(container, "Strength").element.querySelector<HTMLElement>(
      '[data-bar="ip"]',
    )!;
    expect(hidden.style.opacity).toBe("0");
    expect(hidden.style.width).toBe("3px");
    cleanup();

    const oopOnly = grid(outfieldRow.player, { oop: [{ attr: "Tackling", weight: 5 }] });
    expect(row(oopOnly, "Tackling")).toMatchObject({ ip: 0, oop: 3 });
  });
});
