// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { makePlayer } from "../analytics/testPlayers.ts";
import { defaultFilters } from "../data/filters.ts";
import { exactKnowledge, type Player } from "../data/player.ts";
import { appStore } from "../state/store.ts";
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
