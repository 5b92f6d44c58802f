// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import type { HistoryDiff, HistoryRead } from "../data/history.ts";
import { appStore } from "../state/store.ts";
import { installPageBridge, removePageBridge } from "../state/test-support.ts";
import { noHistoryText, ProgressView } from "./ProgressView.tsx";

afterEach(() => {
  cleanup();
  removePageBridge();
});

const read = (id: number, saveKey: number): HistoryRead => ({ id, takenAt: 1_760_000_000_000 + id, saveKey, year: 2027, count: 3 });

const diff: HistoryDiff = {
  from: 2,
  to: 4,
  changed: [
    { uid: 7, name: "Riser", ca: { before: 110, after: 120 }, pa: { before: 150, after: 150 }, value: { before: 1e6, after: 2e6 }, attributes: { Pace: { before: 12, after: 14 } } },
    { uid: 8, name: "Faller", ca: { before: 140, after: 135 }, pa: { before: 140, after: 138 }, value: { before: 5e6, after: 4e6 }, attributes: {} },
  ],
  appeared: [],
  left: [],
  counts: { changed: 2, appeared: 0, left: 0 },
};

function installBridge(reads: HistoryRead[]) {
  return installPageBridge((command) => (command === "history_list" ? reads : diff));
}

describe("Progress view", () => {
  it("compares the latest two reads of the newest save and opens a player's profile", async () => {
    const { calls } = installBridge([read(4, 2), read(3, 1), read(2, 2), read(1, 1)]);
    appStore.setState({ view: "progress", selectedUid: null });
    render(<ProgressView />);
    const table = await screen.findByRole("table", { name: "Risers and fallers" });
    expect(calls).toContainEqual(["history_diff", { from: 2, to: 4 }]);
    expect(screen.getByText("2 players changed")).toBeTruthy();

    const names = () => within(table).getAllByRole("row").slice(1).map((row) => row.getAttribute("data-uid"));
    expect(names()).toEqual(["7", "8"]);
    fireEvent.click(within(table).getByRole("button", { name: "CA change ▼" }));
    expect(names()).toEqual(["8", "7"]);

    fireEvent.keyDown(within(table).getByText("Riser").closest("[role=row]")!, { key: "Enter" });
    expect(appStore.getState()).toMatchObject({ view: "player", selectedUid: 7 });
  });

  it("says what it needs when no save has two kept reads", async () => {
    installBridge([read(2, 2), read(1, 1)]);
    render(<ProgressView />);
    expect(await screen.findByText(noHistoryText)).toBeTruthy();
  });
});
