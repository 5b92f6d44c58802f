// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { knownPlayers, showSample } from "../state/test-support.ts";
import { appStore } from "../state/store.ts";
import { App } from "./App.tsx";

beforeEach(showSample);
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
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
      // The report is built in slices between the page's other work.
      await vi.advanceTimersByTimeAsync(0);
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

  it("counts the read from the first frame and names its players in the window's title", () => {
    appStore.setState({
      connState: "connecting",
      progress: { phase: "reading", done: 1024, total: 30000 },
      source: { ...appStore.getState().source, players: [] },
    });
    render(<App devMode={false} />);
    const statuses = screen.getAllByRole("status").map((status) => status.textContent);
    expect(statuses).toContain("Reading players… 1,024 / 30,000");
    expect(statuses).not.toContain("Loading…");
    expect(document.title).toBe("Quorvane");

    act(() =>
      appStore.setState((state) => ({
        connState: "connected",
        source: { ...state.source, kind: "live", players: knownPlayers },
      })),
    );
    expect(screen.queryByTestId("startup-screen")).toBeNull();
    expect(document.title).toBe("Quorvane — 2 players");
  });
});
