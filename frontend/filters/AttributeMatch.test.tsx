// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { makePlayer } from "../analytics/testPlayers.ts";
import { defaultFilters, type FilterState } from "../data/filters.ts";
import { exactKnowledge, type Player } from "../data/player.ts";
import { appStore } from "../state/store.ts";
import { AttributeMatch } from "./AttributeMatch.tsx";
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
