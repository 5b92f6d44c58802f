// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { activeFilterCount, defaultFilters } from "../data/filters.ts";
import type { Player } from "../data/player.ts";
import { presetStorageKey } from "../data/presets.ts";
import { SampleReader } from "../data/sample.ts";
import { appStore } from "../data/store.ts";
import { App } from "./App.tsx";
import { PlayerTable } from "./PlayerTable.tsx";
import { StartupScreen } from "./StartupScreen.tsx";

// Rendering the whole panel in jsdom takes seconds on a busy machine.
vi.setConfig({ testTimeout: 30_000 });

const sample = new SampleReader().getPlayers();
const chip = (code: string) =>
  screen.getByRole("button", { name: `${code}: click to cycle off → include → exclude` });

beforeEach(() => {
  localStorage.clear();
  appStore.setState({
    players: sample,
    filters: defaultFilters(),
    search: "",
    view: "team",
    mode: "scout",
    selectedUid: null,
    connState: "connected",
    source: "sample",
  });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

function rowNames(): string[] {
  return screen
    .getAllByRole("button", { name: /^Open dossier for / })
    .map((row) => row.getAttribute("aria-label")!.slice("Open dossier for ".length));
}

// The header row is hidden from assistive technology, so its buttons are found by text.
function header(text: string): HTMLElement {
  return screen.getByText(
    (_, element) => element?.tagName === "BUTTON" && element.textContent === text,
    {
      ignore: false,
    },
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
    press(screen.getByRole("button", { name: `Open dossier for ${player.name}` }));
    expect(appStore.getState().selectedUid).toBe(player.uid);
    expect(appStore.getState().view).toBe("player");
  });

  it.each([
    [[20, 25], "22.5"],
    [[24, 24], "24.0"],
    [[], "0"],
  ])("summarises ages %j as Avg age %s, counting every player", (ages, average) => {
    const players: Player[] = ages.map((age, i) => ({ ...sample[i]!, age }));
    appStore.setState({ players, search: "zzz" });
    render(<PlayerTable />);
    expect(screen.getByText(`${players.length} players`)).toBeTruthy();
    expect(screen.getByText(`Avg age ${average}`)).toBeTruthy();
  });
});

describe("filter panel", () => {
  it("cycles a position chip off → include → exclude → off, with badge and Clear", () => {
    render(<PlayerTable />);
    expect(screen.getByText("18 of 18")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Clear all filters" })).toBeNull();
    fireEvent.click(chip("GK"));
    expect(chip("GK").textContent).toBe("+GK");
    expect(appStore.getState().filters.positions.GK).toBe("include");
    const keepers = appStore
      .getState()
      .players.filter((p) => (p.positionFamiliarity.GK ?? 0) >= 10);
    expect(screen.getByText(`${keepers.length} of 18`)).toBeTruthy();
    fireEvent.keyDown(chip("GK"), { key: "Enter" });
    expect(chip("GK").textContent).toBe("−GK");
    fireEvent.keyDown(chip("GK"), { key: " " });
    expect(chip("GK").textContent).toBe("GK");
    expect(activeFilterCount(appStore.getState().filters)).toBe(0);
    fireEvent.click(chip("DC"));
    fireEvent.click(screen.getByRole("button", { name: "Clear all filters" }));
    expect(appStore.getState().filters).toEqual(defaultFilters());
  });

  it("follows the search typed elsewhere without touching a filter", () => {
    render(<PlayerTable />);
    act(() => appStore.getState().setSearch(sample[0]!.name.slice(0, 6)));
    const shown = sample.filter((p) =>
      p.name.toLowerCase().includes(sample[0]!.name.slice(0, 6).toLowerCase()),
    );
    expect(screen.getByText(`${shown.length} of 18`)).toBeTruthy();
  });

  it("sets and removes range bounds; an emptied input removes its bound only", () => {
    render(<PlayerTable />);
    const min = screen.getByLabelText("Age minimum");
    const max = screen.getByLabelText("Age maximum");
    expect(min.getAttribute("placeholder")).toBe("15");
    expect(max.getAttribute("placeholder")).toBe("45");
    fireEvent.change(min, { target: { value: "20" } });
    fireEvent.change(max, { target: { value: "60" } });
    expect(appStore.getState().filters.age).toEqual({ min: 20, max: 60 });
    expect(max.getAttribute("min")).toBe("20");
    fireEvent.change(min, { target: { value: "" } });
    expect(appStore.getState().filters.age).toEqual({ max: 60 });
    expect(screen.getByLabelText("Value (£) maximum").getAttribute("placeholder")).toBe(
      "200000000",
    );
    fireEvent.change(screen.getByLabelText("Value (£) minimum"), { target: { value: "0" } });
    expect(appStore.getState().filters.value).toEqual({ min: 0 });
  });

  it("bounds an attribute, keeps an emptied entry, and × removes it", () => {
    render(<PlayerTable />);
    fireEvent.change(screen.getByLabelText("Filter attributes"), { target: { value: "pace" } });
    expect(screen.getAllByLabelText(/ ≥$/).map((e) => e.getAttribute("aria-label"))).toEqual([
      "Pace ≥",
    ]);
    fireEvent.change(screen.getByLabelText("Pace ≥"), { target: { value: "15" } });
    fireEvent.change(screen.getByLabelText("Pace ≤"), { target: { value: "18" } });
    expect(appStore.getState().filters.attributes.Pace).toEqual({ min: 15, max: 18 });
    expect(screen.getByText("≥15")).toBeTruthy();
    expect(screen.getByText("≤18")).toBeTruthy();
    fireEvent.change(screen.getByLabelText("Pace ≥"), { target: { value: "" } });
    fireEvent.change(screen.getByLabelText("Pace ≤"), { target: { value: "" } });
    expect(appStore.getState().filters.attributes).toEqual({ Pace: {} });
    expect(screen.queryByRole("button", { name: "Remove Pace filter" })).toBeNull();
    fireEvent.change(screen.getByLabelText("Pace ≤"), { target: { value: "12" } });
    fireEvent.click(screen.getByRole("button", { name: "Remove Pace filter" }));
    expect(appStore.getState().filters.attributes).toEqual({});
  });

  it("saves, applies and deletes presets; a blank name saves nothing", () => {
    render(<PlayerTable />);
    const name = screen.getByLabelText("Preset name");
    const save = screen.getByRole<HTMLButtonElement>("button", { name: "Save" });
    expect(screen.getByText("No saved presets")).toBeTruthy();
    fireEvent.change(name, { target: { value: "   " } });
    expect(save.disabled).toBe(true);
    fireEvent.keyDown(name, { key: "Enter" });
    expect(localStorage.getItem(presetStorageKey)).toBeNull();

    fireEvent.click(chip("STC"));
    fireEvent.change(name, { target: { value: "  Strikers " } });
    fireEvent.keyDown(name, { key: "Enter" });
    expect((name as HTMLInputElement).value).toBe("");
    const apply = screen.getByRole("button", { name: "Apply preset: Strikers" });
    expect(apply.getAttribute("title")).toBe("Apply: Strikers");

    fireEvent.click(screen.getByRole("button", { name: "Clear all filters" }));
    fireEvent.change(screen.getByLabelText("Height (cm) minimum"), {
      target: { value: "190" },
    });
    fireEvent.click(apply);
    expect(appStore.getState().filters.positions).toEqual({ STC: "include" });
    expect(appStore.getState().filters.height).toEqual({});

    fireEvent.click(screen.getByRole("button", { name: "Delete preset: Strikers" }));
    expect(screen.getByText("No saved presets")).toBeTruthy();
  });

  it("collapses to a strip with the active count and expands with every filter kept", () => {
    render(<PlayerTable />);
    fireEvent.click(chip("DC"));
    fireEvent.click(screen.getByText("Left"));
    const before = appStore.getState().filters;
    fireEvent.click(screen.getByRole("button", { name: "Collapse filter panel" }));
    expect(screen.queryByRole("region", { name: "Position filters" })).toBeNull();
    const strip = screen.getByRole("search", { name: "Filter panel" });
    expect(within(strip).getByText("2")).toBeTruthy();
    const expand = screen.getByRole("button", { name: "Expand filter panel" });
    expect(expand.getAttribute("title")).toBe("Expand filters");
    fireEvent.click(expand);
    expect(appStore.getState().filters).toBe(before);
    expect(chip("DC").textContent).toBe("+DC");
  });

  it("keeps the pending filters disabled", () => {
    render(<PlayerTable />);
    const pending = screen.getByRole("region", { name: "Pending data filters" });
    for (const name of [
      "Nationality filter (data pending)",
      "Club or league tier filter (data pending)",
      "Wage (£/wk) minimum",
      "Contract status: expiring (data pending)",
    ]) {
      expect(within(pending).getByLabelText<HTMLInputElement>(name).disabled).toBe(true);
    }
  });
});

describe("start-up screen", () => {
  it("counts progress and rotates the messages every 2.5 seconds", () => {
    vi.useFakeTimers();
    render(<StartupScreen progress={{ phase: "reading", done: 1024, total: 70_000 }} />);
    expect(screen.getByRole("status").textContent).toBe("Reading players… 1,024 / 70,000");
    expect(screen.getByText("Reading true attributes…")).toBeTruthy();
    act(() => {
      vi.advanceTimersByTime(2500);
    });
    expect(screen.getByText("No save edits — read-only…")).toBeTruthy();
    act(() => {
      vi.advanceTimersByTime(2500 * 5);
    });
    expect(screen.getByText("Reading true attributes…")).toBeTruthy();
  });

  it("reads the total-0 case and the overlay's plain status", () => {
    const { rerender } = render(
      <StartupScreen progress={{ phase: "reading", done: 0, total: 0 }} />,
    );
    expect(screen.getByRole("status").textContent).toBe("Locating squad data…");
    rerender(<StartupScreen progress={null} />);
    expect(screen.getByRole("status").textContent).toBe("Locating squad data…");
    rerender(<StartupScreen status="Loading…" />);
    expect(screen.getByRole("status").textContent).toBe("Loading…");
    expect(screen.queryByText("Reading true attributes…")).toBeNull();
  });
});

describe("shell", () => {
  it("says Saved ✓ when the export went to a file, and JSON again after 1.5 s", async () => {
    vi.useFakeTimers();
    vi.stubGlobal("navigator", { ...navigator, clipboard: undefined });
    const created = vi.fn(() => "blob:quorvane");
    vi.stubGlobal(
      "URL",
      Object.assign(URL, { createObjectURL: created, revokeObjectURL: () => {} }),
    );
    const clicks = vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(() => {});
    render(<App devMode={false} />);
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "JSON" }));
      await Promise.resolve();
    });
    expect(screen.getByRole("button", { name: "Saved ✓" })).toBeTruthy();
    expect(clicks).toHaveBeenCalledTimes(1);
    act(() => {
      vi.advanceTimersByTime(1500);
    });
    expect(screen.getByRole("button", { name: "JSON" })).toBeTruthy();
  });

  it("shows the developer buttons only in developer mode", () => {
    render(<App devMode={false} />);
    expect(screen.queryByRole("button", { name: "Use sample data" })).toBeNull();
    cleanup();
    render(<App devMode />);
    expect(screen.getByRole("button", { name: "Use sample data" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Connect to live game" })).toBeTruthy();
  });

  it("closes About on Escape and gives focus back to the logo", () => {
    render(<App devMode={false} />);
    const logo = screen.getByRole("button", { name: "About Quorvane" });
    fireEvent.click(logo);
    const dialog = screen.getByRole("dialog", { name: "About Quorvane" });
    expect(within(dialog).getByText(/^Version \d+\.\d+\.\d+$/)).toBeTruthy();
    expect(within(dialog).getByText("FM26 squad-intelligence companion.")).toBeTruthy();
    fireEvent.keyDown(document, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.activeElement).toBe(logo);
  });

  it("focuses the search box on / unless a text field has focus, and Escape leaves it", () => {
    render(<App devMode={false} />);
    const search = screen.getByRole("searchbox", { name: "search" });
    fireEvent.keyDown(document.body, { key: "/" });
    expect(document.activeElement).toBe(search);
    fireEvent.keyDown(search, { key: "Escape" });
    expect(document.activeElement).not.toBe(search);
    const preset = screen.getByLabelText("Preset name");
    preset.focus();
    fireEvent.keyDown(preset, { key: "/" });
    expect(document.activeElement).toBe(preset);
  });
});
