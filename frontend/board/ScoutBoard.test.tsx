// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { makePlayer, type PlayerOverrides } from "../data/testPlayers.ts";
import type { Player } from "../data/player.ts";
import { appStore, sampleSource } from "../state/store.ts";
import { ScoutBoard } from "./ScoutBoard.tsx";

afterEach(cleanup);

function rgb(hex: string): string {
  const [r, g, b] = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
  return `rgb(${r}, ${g}, ${b})`;
}

// Equal ability and age, so within a group the cheaper player is the better value.
function player(uid: number, name: string, overrides: PlayerOverrides = {}): Player {
  return makePlayer(uid, 12, {
    name,
    value: 1_000_000,
    wage: 10_000,
    contractExpiry: "2031-06-30",
    ...overrides,
  });
}

const squad: Player[] = [
  player(1, "Ivo Ince", { value: null, age: 30 }),
  player(2, "Carl Cato", { value: 3_000_000, age: 22, contractExpiry: "2032-06-30" }),
  player(3, "Alf Abel", { value: 1_000_000, age: 27, contractExpiry: null }),
  player(4, "Jan Judd", { wage: null, age: 19 }),
  player(5, "Dov Dunn", { value: 4_000_000, age: 33, contractExpiry: "2030-01-31" }),
  player(6, "Ben Bolt", { value: 2_000_000, age: 24 }),
];

beforeEach(() => {
  appStore.setState({ source: sampleSource(undefined, squad), search: "", mode: "moneyball" });
});

const table = () => screen.getByRole("table", { name: "Scout board" });
const bodyRows = () => within(table()).getAllByRole("row").slice(1);
const column = (index: number) =>
  bodyRows().map((row) => within(row).getAllByRole("cell")[index]!.textContent);
const names = () => column(0);
// The sort mark is part of the header's name, as in the player table.
const header = (label: string) =>
  within(table()).getByRole("button", { name: new RegExp(`^${label}( [▲▼])?$`) });
const rowOf = (name: string) => bodyRows().find((row) => row.textContent.startsWith(name))!;

describe("ScoutBoard", () => {
  it("opens by Value Score, highest first, incomplete rows last in store order", () => {
    render(<ScoutBoard />);
    expect(names()).toEqual([
      "Alf Abel",
      "Ben Bolt",
      "Carl Cato",
      "Dov Dunn",
      "Ivo Ince",
      "Jan Judd",
    ]);
    expect(column(6)).toEqual(["75", "50", "25", "0", "data pending", "data pending"]);
    const colours = bodyRows()
      .slice(0, 3)
      .map((row) => within(row).getAllByRole("cell")[6]!.querySelector("span")!.style.color);
    expect(colours).toEqual([rgb("#0AFF6F"), rgb("#B8C4B9"), rgb("#D00303")]);
    expect(header("Value Score").textContent).toBe("Value Score ▼");
    expect(
      within(table())
        .getAllByRole("columnheader")
        .map((h) => h.textContent),
    ).toEqual([
      "Name",
      "Pos",
      "Age",
      "Value",
      "Wage",
      "Contract",
      "Value Score ▼",
      "£/CA pt",
      "Badges",
    ]);
  });

  it("sorts by a new header descending, and ascending on a second click", () => {
    render(<ScoutBoard />);
    fireEvent.click(header("Age"));
    expect(column(2)).toEqual(["33", "30", "27", "24", "22", "19"]);
    expect(header("Age").textContent).toBe("Age ▼");
    expect(header("Value Score").textContent).toBe("Value Score");
    fireEvent.click(header("Age"));
    expect(column(2)).toEqual(["19", "22", "24", "27", "30", "33"]);
    expect(header("Age").textContent).toBe("Age ▲");
  });

  it("puts rows without a contract end first when sorting contracts ascending", () => {
    render(<ScoutBoard />);
    fireEvent.click(header("Contract"));
    fireEvent.click(header("Contract"));
    expect(column(5)).toEqual([
      "—",
      "2030-01-31",
      "2031-06-30",
      "2031-06-30",
      "2031-06-30",
      "2032-06-30",
    ]);
  });

  it("scores a search's players against each other and notes the share of complete rows", () => {
    act(() => appStore.setState({ search: "A" }));
    render(<ScoutBoard />);
    // Alf Abel, Carl Cato (complete) and Jan Judd (no wage) hold an "a".
    expect(names()).toEqual(["Alf Abel", "Carl Cato", "Jan Judd"]);
    expect(column(6)).toEqual(["50", "0", "data pending"]);
    expect(screen.getByText(/players have complete/).textContent).toBe(
      " 67% of players have complete value/wage data.",
    );
    expect(screen.getByText("6 players")).toBeTruthy();
    expect(screen.getByText("2 with value data")).toBeTruthy();
  });

  it("shows no share note when every row is complete or none is left", () => {
    act(() => appStore.setState({ search: "Bolt" }));
    render(<ScoutBoard />);
    expect(screen.queryByText(/players have complete/)).toBeNull();
    act(() => appStore.setState({ search: "nobody" }));
    expect(bodyRows()).toEqual([]);
    expect(screen.queryByText(/players have complete/)).toBeNull();
  });

  it("opens the breakdown by row and closes it by the row, the backdrop, × and Escape", () => {
    render(<ScoutBoard />);
    const open = () => {
      const row = rowOf("Ben Bolt");
      row.focus();
      fireEvent.click(row);
      return screen.getByRole("dialog", { name: "Ben Bolt" });
    };
    const closers: [string, (dialog: HTMLElement) => void][] = [
      ["the same row", () => fireEvent.click(rowOf("Ben Bolt"))],
      ["the backdrop", () => fireEvent.click(screen.getByTestId("dialog-backdrop"))],
      ["×", (dialog) => fireEvent.click(within(dialog).getByRole("button", { name: "×" }))],
      ["Escape", (dialog) => fireEvent.keyDown(dialog, { key: "Escape" })],
    ];
    for (const [, close] of closers) {
      const dialog = open();
      fireEvent.click(within(dialog).getByText("Value Score breakdown"));
      expect(screen.getByRole("dialog")).toBe(dialog);
      close(dialog);
      expect(screen.queryByRole("dialog")).toBeNull();
      expect(document.activeElement).toBe(rowOf("Ben Bolt"));
    }
  });

  it("keeps the keyboard inside the breakdown window", () => {
    render(<ScoutBoard />);
    fireEvent.keyDown(rowOf("Alf Abel"), { key: "Enter" });
    const dialog = screen.getByRole("dialog", { name: "Alf Abel" });
    const close = within(dialog).getByRole("button", { name: "×" });
    expect(document.activeElement).toBe(close);
    fireEvent.keyDown(close, { key: "Tab" });
    expect(document.activeElement).toBe(close);
  });

  it("explains a score: badges, locked badges, breakdown and cost per unit", () => {
    render(<ScoutBoard />);
    fireEvent.click(rowOf("Alf Abel"));
    const dialog = screen.getByRole("dialog", { name: "Alf Abel" });
    expect(within(dialog).getAllByText("75")[0]!.style.color).toBe(rgb("#0AFF6F"));
    expect(within(dialog).getByText("/100")).toBeTruthy();
    expect(
      within(dialog).getByText(
        "Bargain — Value Score 75/100 (top 25th percentile) at transfer value ≤ £5.0M",
      ),
    ).toBeTruthy();
    expect(within(dialog).getByText("Needs more data")).toBeTruthy();
    expect(
      within(dialog).getByText("Hidden Gem — needs reputation data (Plan-3 reader-RE phase)"),
    ).toBeTruthy();
    const lines = within(dialog)
      .getAllByRole("row")
      .map((row) => row.textContent);
    expect(lines).toContain("Peer group size6");
    expect(lines).toContain("Value1000000");
    // CA 120, PA 140: £1M over 120 points and over 20 points of headroom.
    expect(within(dialog).getByText("£ per CA point: £8k")).toBeTruthy();
    expect(within(dialog).getByText("£ per PA headroom: £50k")).toBeTruthy();
  });

  it("shows value data pending and no cost figures for a player without value and wage", () => {
    act(() =>
      appStore.setState({
        source: sampleSource(undefined, [
          ...squad,
          player(9, "Zed Zero", { value: null, wage: null }),
        ]),
      }),
    );
    render(<ScoutBoard />);
    fireEvent.click(rowOf("Zed Zero"));
    const dialog = screen.getByRole("dialog", { name: "Zed Zero" });
    expect(within(dialog).getByText("value data pending")).toBeTruthy();
    const lines = within(dialog)
      .getAllByRole("row")
      .map((row) => row.firstChild!.textContent);
    expect(lines).toEqual(["Q_ability", "Q_ability source", "AgeFactor", "Value", "Wage"]);
    expect(within(dialog).getByText("£ per CA point: —")).toBeTruthy();
    expect(within(dialog).getByText("£ per PA headroom: —")).toBeTruthy();
    expect(within(rowOf("Zed Zero")).getAllByRole("cell")[7]!.textContent).toBe("—");
  });

  it("shows £50k per CA point for CA 120 at £6M, and wages per week", () => {
    act(() =>
      appStore.setState({
        source: sampleSource(undefined, [player(1, "Six Million", { value: 6_000_000 })]),
      }),
    );
    render(<ScoutBoard />);
    const cells = within(rowOf("Six Million"))
      .getAllByRole("cell")
      .map((c) => c.textContent);
    expect(cells.slice(3, 5)).toEqual(["£6M", "£10k/w"]);
    expect(cells[7]).toBe("£50k");
  });

  it("draws a few dozen rows of a 20,000-player board", () => {
    const many = Array.from({ length: 20_000 }, (_, i) =>
      player(i + 1, `P${i + 1}`, { value: 1_000_000 + i * 1000 }),
    );
    act(() => appStore.setState({ source: sampleSource(undefined, many) }));
    render(<ScoutBoard />);
    expect(bodyRows().length).toBeLessThan(60);
    expect(names()[0]).toBe("P1");
  }, 30_000);
});
