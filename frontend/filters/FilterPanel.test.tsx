// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { activeFilterCount, defaultFilters } from "../data/filters.ts";
import { presetStorageKey } from "../data/presets.ts";
import { appStore } from "../state/store.ts";
import { sample, showSample } from "../state/test-support.ts";
import { useState } from "react";
import { FilterPanel } from "./FilterPanel.tsx";

const chip = (code: string) =>
  screen.getByRole("button", { name: `${code}: click to cycle off → include → exclude` });

beforeEach(showSample);
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

// The panel as the player table holds it: open, collapsible.
function Panel() {
  const [collapsed, setCollapsed] = useState(false);
  return <FilterPanel collapsed={collapsed} onToggleCollapsed={() => setCollapsed((c) => !c)} />;
}

describe("filter panel", () => {
  it("cycles a position chip off → include → exclude → off, with badge and Clear", () => {
    render(<Panel />);
    expect(screen.getByText("18 of 18")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Clear all filters" })).toBeNull();
    // Each chip shows how many players it matches; its name stays the code and the hint.
    const keepers = appStore
      .getState()
      .source.players.filter((p) => (p.positionFamiliarity.GK ?? 0) >= 10).length;
    expect(chip("GK").textContent).toBe(`GK · ${keepers}`);
    const centralMids = appStore
      .getState()
      .source.players.filter((p) => (p.positionFamiliarity.MC ?? 0) >= 10).length;
    expect(chip("MC").textContent).toBe(`MC · ${centralMids}`);
    fireEvent.click(chip("GK"));
    expect(chip("GK").textContent).toBe(`+GK · ${keepers}`);
    expect(appStore.getState().filters.positions.GK).toBe("include");
    expect(screen.getByText(`${keepers} of 18`)).toBeTruthy();
    fireEvent.keyDown(chip("GK"), { key: "Enter" });
    expect(chip("GK").textContent).toBe(`−GK · ${keepers}`);
    fireEvent.keyDown(chip("GK"), { key: " " });
    expect(chip("GK").textContent).toBe(`GK · ${keepers}`);
    expect(activeFilterCount(appStore.getState().filters)).toBe(0);
    fireEvent.click(chip("DC"));
    fireEvent.click(screen.getByRole("button", { name: "Clear all filters" }));
    expect(appStore.getState().filters).toEqual(defaultFilters());
  });

  it("follows the search typed elsewhere without touching a filter", () => {
    render(<Panel />);
    act(() => appStore.getState().setSearch(sample[0]!.name.slice(0, 6)));
    const shown = sample.filter((p) =>
      p.name.toLowerCase().includes(sample[0]!.name.slice(0, 6).toLowerCase()),
    );
    expect(screen.getByText(`${shown.length} of 18`)).toBeTruthy();
  });

  it("sets and removes range bounds; an emptied input removes its bound only", () => {
    render(<Panel />);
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
    render(<Panel />);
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
    render(<Panel />);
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
    render(<Panel />);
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
    expect(chip("DC").textContent).toMatch(/^\+DC · \d+$/);
  });

  it("says in Scout mode that a CA or PA bound, set or in a preset, applies only in Full and Moneyball", () => {
    act(() => appStore.getState().setMode("full"));
    render(<Panel />);
    const note = "Applies in Full and Moneyball";
    fireEvent.change(screen.getByLabelText("PA minimum"), { target: { value: "150" } });
    fireEvent.change(screen.getByLabelText("Preset name"), { target: { value: "Wonderkids" } });
    fireEvent.keyDown(screen.getByLabelText("Preset name"), { key: "Enter" });
    expect(screen.queryByText(note)).toBeNull();

    act(() => appStore.getState().setMode("scout"));
    const abilities = screen.getByRole("region", { name: "Ability filters" });
    expect(within(abilities).getByText(note)).toBeTruthy();
    const preset = screen.getByRole("button", { name: "Apply preset: Wonderkids" });
    expect(within(preset).getByText(note)).toBeTruthy();

    fireEvent.change(within(abilities).getByLabelText("PA minimum"), { target: { value: "" } });
    expect(screen.queryByRole("region", { name: "Ability filters" })).toBeNull();
    expect(within(preset).getByText(note)).toBeTruthy();
  });

  it("keeps the pending filters disabled", () => {
    render(<Panel />);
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
