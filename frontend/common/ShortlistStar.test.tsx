// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { appStore } from "../state/store.ts";
import { showKnownPlayers } from "../state/test-support.ts";
import { ShortlistStar } from "./ShortlistStar.tsx";
afterEach(cleanup);

beforeEach(showKnownPlayers);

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
