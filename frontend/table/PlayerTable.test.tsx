// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Player } from "../data/player.ts";
import { appStore, sampleSource } from "../state/store.ts";
import { sample, showSample } from "../state/test-support.ts";
import { PlayerTable } from "./PlayerTable.tsx";

beforeEach(showSample);
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

function rowNames(): string[] {
  return screen
    .getAllByRole("row", { name: /^Open dossier for / })
    .map((row) => row.getAttribute("aria-label")!.slice("Open dossier for ".length));
}

// A header's sort button by what it shows, its mark included.
function header(text: string): HTMLElement {
  return screen.getByText(
    (_, element) => element?.tagName === "BUTTON" && element.textContent === text,
  );
}

describe("player table", () => {
  it("sorts by Best Position first, toggles a column and marks only the active header", () => {
    render(<PlayerTable />);
    expect(header("Best Position ▲")).toBeTruthy();
    fireEvent.click(header("Age"));
    const ages = () => rowNames().map((name) => sample.find((p) => p.name === name)!.age);
    expect(ages()).toEqual([...ages()].sort((a, b) => a - b));
    fireEvent.click(header("Age ▲"));
    expect(ages()).toEqual([...ages()].sort((a, b) => b - a));
    expect(header("Age ▼")).toBeTruthy();
    fireEvent.click(header("Name"));
    expect(header("Name ▲")).toBeTruthy();
    expect(screen.queryByText("Age ▼")).toBeNull();
    const names = rowNames();
    expect(names).toEqual([...names].sort(new Intl.Collator().compare));
  });

  it.each([
    ["a click", (row: HTMLElement) => fireEvent.click(row)],
    ["Enter", (row: HTMLElement) => fireEvent.keyDown(row, { key: "Enter" })],
    ["Space", (row: HTMLElement) => fireEvent.keyDown(row, { key: " " })],
  ])("opens the player's dossier on %s", (_, press) => {
    render(<PlayerTable />);
    const player = sample[3]!;
    press(screen.getByRole("row", { name: `Open dossier for ${player.name}` }));
    expect(appStore.getState().selectedUid).toBe(player.uid);
    expect(appStore.getState().view).toBe("player");
  });

  it.each([
    [[20, 25], "22.5"],
    [[24, 24], "24.0"],
    [[], "0"],
  ])("summarises ages %j as Avg age %s, counting every player", (ages, average) => {
    const players: Player[] = ages.map((age, i) => ({ ...sample[i]!, age }));
    appStore.setState({ source: sampleSource(undefined, players), search: "zzz" });
    render(<PlayerTable />);
    expect(screen.getByText(`${players.length} players`)).toBeTruthy();
    expect(screen.getByText(`Avg age ${average}`)).toBeTruthy();
  });
});
