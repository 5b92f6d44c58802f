// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { defaultFilters, type FilterState } from "../data/filters.ts";
import { showKnownPlayers } from "../state/test-support.ts";
import { AttributeMatch } from "./AttributeMatch.tsx";
afterEach(cleanup);

beforeEach(showKnownPlayers);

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
