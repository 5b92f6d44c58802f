// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { appStore } from "../state/store.ts";
import { showKnownPlayers } from "../state/test-support.ts";
import { ColumnPicker } from "./ColumnPicker.tsx";
afterEach(cleanup);

beforeEach(showKnownPlayers);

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
