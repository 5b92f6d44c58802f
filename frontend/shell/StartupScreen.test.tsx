// @vitest-environment jsdom
import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { showSample } from "../state/test-support.ts";
import { StartupScreen } from "./StartupScreen.tsx";

beforeEach(showSample);
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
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
