// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { getRole } from "../analytics/catalog.ts";
import { formation4231DmWide } from "../analytics/squad.ts";
import { makePlayer, withAttributes } from "../data/testPlayers.ts";
import { appStore } from "../state/store.ts";
import { showSample } from "../state/test-support.ts";
import { BestXiPanel } from "./BestXiPanel.tsx";

afterEach(cleanup);
beforeEach(showSample);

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

    // A card names the player, his age, role and fit, and opens his profile; the star beside it
    // is a control of its own.
    const stc = slotCard("STC");
    const card = within(stc).getByRole("button", { name: "Open profile of Sam Striker" });
    expect(card.textContent).toMatch(/^STCSam Striker25 · \S.*\d+\.\d%$/);
    const pct = within(card).getByText(/^\d+\.\d%$/);
    expect(pct.style.color).toBe(rgb("#0AFF6F"));
    expect(within(stc).getByRole("button", { name: "Add Sam Striker to shortlist" })).toBeTruthy();
    expect(stc.hasAttribute("data-weak")).toBe(false);
    // The first slots take whoever is left, so the keeper's slot is the one left empty, and the
    // centre-backs who fill the wide slots in their own roles are marked weak there.
    expect(slotCard("GK").textContent).toBe("GK—");
    expect(slotCard("AML").getAttribute("data-weak")).toBe("true");
    expect(slotCard("AML").textContent).toContain("weak");

    const gaps = screen.getByRole("region", { name: "Gaps" });
    expect(gaps.textContent).toMatch(
      /Weak in this XI: AML \(Back 2, out of position\), .*Nobody to place at .*GK\./,
    );
    expect(gaps.textContent).not.toContain("No gaps");
    expect(gaps.textContent).toContain("weak in possession, thin in possession");

    fireEvent.keyDown(screen.getByRole("dialog"), { key: "Escape" });
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("builds the side for the formation chosen and opens a player's profile from his card", () => {
    const players = [4, 5, 6, 7].map((uid) =>
      makePlayer(uid, 12, { name: `Forward ${uid}`, positionFamiliarity: { STC: 18 } }),
    );
    const onClose = vi.fn();
    render(<BestXiPanel players={players} onClose={onClose} />);
    const choice = screen.getByRole("combobox", { name: "Formation" });
    expect(
      within(choice)
        .getAllByRole("option")
        .map((o) => o.textContent),
    ).toEqual(["4-2-3-1", "4-3-3", "4-4-2", "3-5-2", "4-1-4-1", "5-3-2"]);
    fireEvent.change(choice, { target: { value: "4-4-2" } });
    expect(screen.getByRole("dialog", { name: "Best XI — 4-4-2" })).toBeTruthy();
    const slots = within(screen.getByRole("list", { name: "Pitch" })).getAllByRole("listitem");
    expect(slots.map((s) => s.getAttribute("aria-label")).slice(0, 2)).toEqual(["STCL", "STCR"]);

    fireEvent.click(within(slotCard("STCR")).getByRole("button", { name: /^Open profile of / }));
    const shown = players.find((p) => p.uid === appStore.getState().selectedUid);
    expect(slotCard("STCR").textContent).toContain(shown!.name);
    expect(appStore.getState().view).toBe("player");
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
