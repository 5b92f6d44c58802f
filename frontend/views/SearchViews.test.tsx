// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { makePlayer } from "../analytics/testPlayers.ts";
import { defaultFilters, type FilterState } from "../data/filters.ts";
import { exactKnowledge, type Player } from "../data/player.ts";
import { appStore } from "../data/store.ts";
import { AttributeMatch } from "./AttributeMatch.tsx";
import { ColumnPicker } from "./ColumnPicker.tsx";
import { ComparisonDialog } from "./ComparisonDialog.tsx";
import { ShortlistStar } from "./ShortlistStar.tsx";

afterEach(cleanup);

const players: Player[] = [
  makePlayer(1, 12, {
    name: "Ana Arden",
    attributes: { Pace: 18, Finishing: 17 },
    ca: 150,
    pa: 175,
  }),
  makePlayer(2, 11, {
    name: "Bo Brant",
    attributes: { Tackling: 19 },
    positionFamiliarity: { DC: 18 },
  }),
];

const knowing = {
  getPlayers: () => players,
  getKnowledge: () => exactKnowledge,
  rangeProvenance: () => "approx" as const,
};

beforeEach(() => {
  localStorage.clear();
  appStore.setState({
    players,
    mode: "full",
    filters: defaultFilters(),
    shortlist: [],
    tableColumns: [],
    compareUids: [],
    compareOpen: false,
    reader: knowing,
  });
});

describe("AttributeMatch", () => {
  function Harness({ initial, spy }: { initial: FilterState; spy: (f: FilterState) => void }) {
    const [filters, setFilters] = useState(initial);
    return (
      <AttributeMatch
        filters={filters}
        onChange={(next) => {
          spy(next);
          setFilters(next);
        }}
      />
    );
  }
  const three = {
    ...defaultFilters(),
    attributes: { Pace: { min: 15 }, Passing: { min: 14 }, Vision: { max: 8 }, Flair: {} },
  };

  it("appears from two bounded attributes on, at all of them", () => {
    const { container } = render(
      <Harness
        initial={{ ...defaultFilters(), attributes: { Pace: { min: 1 }, Flair: {} } }}
        spy={() => {}}
      />,
    );
    expect(container.childElementCount).toBe(0);
    cleanup();
    render(<Harness initial={three} spy={() => {}} />);
    const input = screen.getByRole("spinbutton", {
      name: "Match at least this many of 3 bounded attributes",
    });
    expect(input).toHaveProperty("value", "3");
    expect(input.closest("label")?.textContent?.replace(/\s+/g, " ")).toBe("Match at least of 3");
  });

  it("writes K, keeps it within 1 to N, and stores K = N as no count", () => {
    const spy = vi.fn();
    render(<Harness initial={three} spy={spy} />);
    const input = screen.getByRole("spinbutton");
    fireEvent.change(input, { target: { value: "2" } });
    expect(spy).toHaveBeenLastCalledWith({ ...three, attributeMatch: 2 });
    fireEvent.change(input, { target: { value: "0" } });
    expect(spy).toHaveBeenLastCalledWith({ ...three, attributeMatch: 1 });
    fireEvent.change(input, { target: { value: "9" } });
    expect(spy.mock.lastCall![0]).not.toHaveProperty("attributeMatch");
  });
});

describe("ColumnPicker", () => {
  it("adds and removes columns, restores the defaults, and follows the mode", () => {
    render(<ColumnPicker />);
    fireEvent.click(screen.getByRole("button", { name: /Columns/ }));
    const panel = screen.getByRole("group", { name: "Table columns" });
    fireEvent.click(within(panel).getByRole("checkbox", { name: "PA" }));
    fireEvent.click(within(panel).getByRole("checkbox", { name: "Free Kick Taking" }));
    expect(appStore.getState().tableColumns).toEqual(["pa", "FreeKicks"]);
    expect(JSON.parse(localStorage.getItem("quorvane.tableColumns")!)).toEqual({
      version: 1,
      data: ["pa", "FreeKicks"],
    });
    expect(screen.getByRole("button", { name: /Columns \+2/ })).toBeTruthy();

    act(() => appStore.getState().setMode("scout"));
    expect(within(panel).queryByRole("checkbox", { name: "PA" })).toBeNull();
    expect(within(panel).queryByRole("checkbox", { name: "Professionalism" })).toBeNull();
    expect(screen.getByRole("button", { name: /Columns \+1/ })).toBeTruthy();

    fireEvent.click(within(panel).getByRole("button", { name: "Restore defaults" }));
    expect(appStore.getState().tableColumns).toEqual([]);
    fireEvent.keyDown(within(panel).getByRole("button", { name: "Restore defaults" }), {
      key: "Escape",
    });
    expect(screen.queryByRole("group", { name: "Table columns" })).toBeNull();
    expect(document.activeElement).toBe(screen.getByRole("button", { name: /Columns/ }));
  });
});

describe("ShortlistStar", () => {
  it("stars and unstars without reaching the row it sits in", () => {
    const opened = vi.fn();
    render(
      <div role="button" tabIndex={0} onClick={opened} onKeyDown={opened}>
        <ShortlistStar uid={2} name="Bo Brant" />
      </div>,
    );
    const star = screen.getByRole("button", { name: "Add Bo Brant to shortlist" });
    fireEvent.click(star);
    expect(appStore.getState().shortlist).toEqual([2]);
    expect(star.getAttribute("aria-pressed")).toBe("true");
    fireEvent.keyDown(star, { key: "Enter" });
    fireEvent.click(screen.getByRole("button", { name: "Remove Bo Brant from shortlist" }));
    expect(appStore.getState().shortlist).toEqual([]);
    expect(opened).not.toHaveBeenCalled();
  });
});

describe("ComparisonDialog", () => {
  it("draws one radar outline per player with a legend and marks each row's best", () => {
    act(() => appStore.getState().openCompare([1, 2]));
    render(<ComparisonDialog />);
    const dialog = screen.getByRole("dialog", { name: "Compare players" });
    const radar = within(dialog).getByRole("img", { name: /Attribute radar/ });
    expect(radar.querySelectorAll("polygon[stroke]")).toHaveLength(2);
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
