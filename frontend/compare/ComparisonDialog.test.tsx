// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { appStore } from "../state/store.ts";
import { showKnownPlayers } from "../state/test-support.ts";
import { ComparisonDialog } from "./ComparisonDialog.tsx";
afterEach(cleanup);

beforeEach(showKnownPlayers);

describe("ComparisonDialog", () => {
  it("draws one radar outline per player with a legend and marks each row's best", () => {
    act(() => appStore.getState().openCompare([1, 2]));
    render(<ComparisonDialog />);
    const dialog = screen.getByRole("dialog", { name: "Compare players" });
    const radar = within(dialog).getByRole("img", { name: /Attribute radar/ });
    expect(radar.querySelectorAll("[data-series]")).toHaveLength(2);
    // A midfielder and a centre-back: the all-round axes, rings labelled on the 1–20 scale, each
    // value named where the pointer rests on it.
    expect(
      [...radar.querySelectorAll("[data-spoke]")].map((s) => s.getAttribute("data-spoke")),
    ).toEqual([
      "Pace",
      "Strength",
      "Stamina",
      "Passing",
      "Technique",
      "Decisions",
      "Tackling",
      "Finishing",
    ]);
    expect([...radar.querySelectorAll("[data-ring]")].map((r) => r.textContent)).toEqual([
      "5",
      "10",
      "15",
      "20",
    ]);
    const pace = radar.querySelector('[data-point="Ana Arden Pace"]')!;
    expect(pace.querySelector("title")!.textContent).toBe("Ana Arden — Pace: 18");
    expect(pace.textContent).toContain("18");
    expect(within(dialog).getByText(/^Attributes for players of different positions/)).toBeTruthy();
    expect(
      within(dialog)
        .getAllByRole("listitem")
        .map((li) => li.textContent),
    ).toEqual(["Ana Arden", "Bo Brant"]);
    const row = (label: string) =>
      within(dialog).getByRole("row", { name: new RegExp(`^${label}`) });
    expect(
      within(row("Finishing"))
        .getAllByRole("cell")
        .map((c) => c.textContent),
    ).toEqual(["17 (best)", "11"]);
    expect(
      within(row("Tackling"))
        .getAllByRole("cell")
        .map((c) => c.textContent),
    ).toEqual(["12", "19 (best)"]);
    expect(
      within(row("PA"))
        .getAllByRole("cell")
        .map((c) => c.textContent),
    ).toEqual(["175 (best)", "140"]);

    // The names head the columns in a row that stays in view as the table scrolls.
    const names = within(dialog).getByRole("columnheader", { name: "Ana Arden" }).closest("thead")!;
    expect(names.className).toMatch(/names/);

    fireEvent.keyDown(dialog, { key: "Escape" });
    expect(appStore.getState().compareOpen).toBe(false);
  });

  it("needs two players before it opens", () => {
    act(() => appStore.getState().openCompare([1]));
    expect(appStore.getState().compareOpen).toBe(false);
    act(() => {
      for (const uid of [1, 2, 3, 4, 5]) appStore.getState().toggleCompare(uid);
    });
    expect(appStore.getState().compareUids).toEqual([1, 2, 3, 4]);
  });
});
