// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { getRole } from "../analytics/catalog.ts";
import { formation4231DmWide } from "../analytics/squad.ts";
import { makePlayer, withAttributes } from "../data/testPlayers.ts";
import { BestXiPanel } from "./BestXiPanel.tsx";

afterEach(cleanup);

function rgb(hex: string): string {
  const [r, g, b] = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
  return `rgb(${r}, ${g}, ${b})`;
}

const slotCard = (slot: string) =>
  within(screen.getByRole("list", { name: "Pitch" })).getByRole("listitem", { name: slot });

describe("BestXiPanel", () => {
  it("draws the eleven slots, empty ones marked, and lists the gaps", () => {
    // A striker who excels and two ordinary centre-backs; no goalkeeper, nobody wide.
    const striker = makePlayer(1, 17, {
      name: "Sam Striker",
      positionFamiliarity: { STC: 20 },
      attributes: withAttributes(getRole("Poacher").key, 20),
    });
    const backs = [2, 3].map((uid) =>
      makePlayer(uid, 8, { name: `Back ${uid}`, positionFamiliarity: { DC: 18 } }),
    );
    const onClose = vi.fn();
    render(<BestXiPanel players={[striker, ...backs]} onClose={onClose} />);

    expect(screen.getByRole("dialog", { name: "Best XI — 4-2-3-1 DM Wide" })).toBeTruthy();
    const slots = within(screen.getByRole("list", { name: "Pitch" }))
      .getAllByRole("listitem")
      .map((item) => item.getAttribute("aria-label"));
    // Drawn in the fill order of the one formation there is.
    expect(slots).toEqual([...formation4231DmWide.slots]);

    const stc = slotCard("STC");
    expect(stc.textContent).toMatch(/^STCSam Striker/);
    const pct = stc.lastElementChild as HTMLElement;
    expect(pct.textContent).toMatch(/^\d+\.\d%$/);
    expect(pct.style.color).toBe(rgb("#0AFF6F"));
    // The first slots take whoever is left, so the keeper's slot is the one left empty.
    expect(slotCard("GK").textContent).toBe("GK—");

    const gaps = screen.getByRole("region", { name: "Gaps" });
    expect(within(gaps).getByText("GK")).toBeTruthy();
    expect(gaps.textContent).toContain("weak in possession, thin in possession");

    fireEvent.keyDown(screen.getByRole("dialog"), { key: "Escape" });
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
