// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { getRole } from "../analytics/catalog.ts";
import type { RoleFit } from "../analytics/roleFit.ts";
import { makePlayer, withAttributes } from "../data/testPlayers.ts";
import { defaultFilters } from "../data/filters.ts";
import type { Player } from "../data/player.ts";
import { SampleReader, sampleRows } from "../data/sample.ts";
import { appStore, sampleSource } from "../state/store.ts";
import { noKnowledgeNote, PlayerProfile } from "./PlayerProfile.tsx";
import { RoleFitList } from "./RoleFitList.tsx";
import { StarRating } from "../common/StarRating.tsx";

afterEach(cleanup);

function rgb(hex: string): string {
  const [r, g, b] = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
  return `rgb(${r}, ${g}, ${b})`;
}

// Midfielders whose attributes differ enough to order their role fits.
const midfielders: Player[] = [
  makePlayer(101, 11, { name: "Ana Arden", attributes: withAttributes(["Passing", "Vision"], 17) }),
  makePlayer(102, 12, {
    name: "Bo Brant",
    attributes: withAttributes(["Tackling", "Marking"], 18),
  }),
  makePlayer(103, 9, { name: "Cy Cole", ca: 142, pa: 150 }),
];

function setStore(state: Partial<ReturnType<typeof appStore.getState>>) {
  act(() => appStore.setState(state));
}

beforeEach(() => {
  appStore.setState({
    source: sampleSource(new SampleReader(), midfielders),
    selectedUid: null,
    mode: "scout",
    view: "player",
    search: "",
    filters: defaultFilters(),
  });
});

const ipList = () => screen.getByRole("region", { name: "IP Roles" });
const ipEntries = () => within(ipList()).getAllByRole("button");
const pressed = (entries: HTMLElement[]) =>
  entries.filter((b) => b.getAttribute("aria-pressed") === "true").map((b) => b.dataset.role);
const heading = () => screen.getByRole("heading", { level: 2 }).textContent;
const openPlayer = (name: string) =>
  fireEvent.click(
    within(screen.getByRole("navigation", { name: "Players" })).getByRole("button", { name }),
  );

function ipLevel(attr: string): number {
  const row = document.querySelector(`[data-attribute="${attr}"] [data-bar="ip"]`)!;
  return Number(row.getAttribute("data-level"));
}

describe("PlayerProfile", () => {
  it.each([
    ["no selection", null],
    ["a selection that left the list", 999],
  ])("shows the first store player for %s", (_label, uid) => {
    setStore({ selectedUid: uid });
    render(<PlayerProfile />);
    expect(heading()).toBe("Ana Arden");
    const current = screen.getByRole("button", { name: "Ana Arden" });
    expect(current.getAttribute("aria-current")).toBe("true");
  });

  it("keeps a picked role for its player until a role of that phase is picked for another", () => {
    render(<PlayerProfile />);
    const bestFirst = ipEntries().map((b) => b.dataset.role);
    expect(pressed(ipEntries())).toEqual([bestFirst[0]]);

    fireEvent.click(ipEntries()[2]!);
    expect(pressed(ipEntries())).toEqual([bestFirst[2]]);
    // The grid leans on the picked role: its key attributes carry the strongest bar.
    for (const attr of getRole(bestFirst[2]!).key) expect(ipLevel(attr)).toBe(3);

    openPlayer("Bo Brant");
    expect(heading()).toBe("Bo Brant");
    expect(pressed(ipEntries())).toEqual([ipEntries()[0]!.dataset.role]);
    openPlayer("Ana Arden");
    expect(pressed(ipEntries())).toEqual([bestFirst[2]]);

    openPlayer("Bo Brant");
    fireEvent.click(ipEntries()[1]!);
    openPlayer("Ana Arden");
    expect(pressed(ipEntries())).toEqual([bestFirst[0]]);
    for (const attr of getRole(bestFirst[0]!).key) expect(ipLevel(attr)).toBe(3);
  });

  it("ends the subtitle by mode, the CA in its ability colour in Full mode", () => {
    setStore({ selectedUid: 103 });
    render(<PlayerProfile />);
    const subtitle = screen.getByTestId("profile-subtitle");
    expect(subtitle.textContent).toBe("M (C) · 25 · CA/PA: needs scouting");

    setStore({ mode: "full" });
    expect(subtitle.textContent).toBe("M (C) · 25 · CA 142 / PA 150");
    expect(subtitle.querySelector<HTMLElement>("[data-ca]")!.style.color).toBe(rgb("#0A8D14"));
    // Opened from the scatter in Moneyball mode, which shows the abilities too.
    setStore({ mode: "moneyball" });
    expect(subtitle.textContent).toBe("M (C) · 25 · CA 142 / PA 150");
  });

  it("shows exact values with a note when the source holds no knowledge of the player", () => {
    const keeper = sampleRows.find((row) => row.player.type === "GK")!;
    setStore({
      source: sampleSource(undefined, [keeper.player, ...midfielders]),
      selectedUid: 101,
    });
    render(<PlayerProfile />);
    expect(screen.getByRole("note").textContent).toBe(noKnowledgeNote);
    const passing = document.querySelector("[data-attribute='Passing'] [data-value]")!;
    expect(passing.textContent).toBe("17");

    // A player the source does know shows his scouted view and no note.
    openPlayer(keeper.player.name);
    expect(screen.queryByRole("note")).toBeNull();
  });

  it("draws a screenful of a 70,000-player list and keeps the shown player in it", () => {
    const many = Array.from({ length: 70_000 }, (_, i) =>
      makePlayer(i + 1, 10, { name: `P${i + 1}` }),
    );
    setStore({ source: sampleSource(undefined, many), selectedUid: 52_000 });
    render(<PlayerProfile />);
    const column = screen.getByRole("navigation", { name: "Players" });
    expect(within(column).getAllByRole("button").length).toBeLessThan(60);
    expect(
      within(column).getByRole("button", { name: "P52000" }).getAttribute("aria-current"),
    ).toBe("true");
    // Arrow keys walk the list.
    fireEvent.keyDown(within(column).getByRole("button", { name: "P52000" }), { key: "ArrowDown" });
    expect(appStore.getState().selectedUid).toBe(52_001);
    expect(document.activeElement?.textContent).toBe("P52001");
  }, 30_000);

  it("gives a player without positions empty lists and no bars", () => {
    setStore({
      source: sampleSource(undefined, [
        makePlayer(7, 12, { name: "Nowhere Man", positionFamiliarity: {} }),
      ]),
    });
    render(<PlayerProfile />);
    expect(within(ipList()).queryAllByRole("button")).toEqual([]);
    expect(ipLevel("Passing")).toBe(0);
  });
});

describe("StarRating", () => {
  it.each([
    [0, "☆☆☆☆☆"],
    [3.5, "★★★½☆"],
    [5, "★★★★★"],
  ])("shows %s stars as %s", (stars, text) => {
    render(<StarRating stars={stars} />);
    expect(screen.getByRole("img", { name: `${stars} stars` }).textContent).toBe(text);
  });
});

describe("RoleFitList", () => {
  it("writes each percentage with one decimal in its band colour", () => {
    const fit = (roleId: string, pct: number): RoleFit => ({
      roleId,
      name: getRole(roleId).name,
      slot: "MC",
      pct,
      stars: 3,
      source: "approx",
      phase: "IP",
      contributions: [],
    });
    const fits = [
      fit("CentralMidfielder", 80),
      fit("MidfieldPlaymaker", 79.9),
      fit("BoxToBoxMidfielder", 30),
      fit("DeepLyingPlaymaker", 29.9),
    ];
    render(<RoleFitList title="IP Roles" fits={fits} selectedRoleId={null} onSelect={() => {}} />);
    const shown = ipEntries().map((entry) => {
      const pct = entry.lastElementChild as HTMLElement;
      return [pct.textContent, pct.style.color];
    });
    expect(shown).toEqual([
      ["80.0%", rgb("#0AFF6F")],
      ["79.9%", rgb("#0A8D14")],
      ["30.0%", rgb("#B8C4B9")],
      ["29.9%", rgb("#D00303")],
    ]);
  });
});
