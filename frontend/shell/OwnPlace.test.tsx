// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { useOpenProfile } from "../common/openProfile.ts";
import type { Mode } from "../data/display.ts";
import { appStore } from "../state/store.ts";
import { sample, showSample } from "../state/test-support.ts";
import { useAppStore } from "../state/useAppStore.ts";
import { mainAreaKind } from "./mainAreaKind.ts";
import { OwnPlace } from "./OwnPlace.tsx";

beforeEach(showSample);
afterEach(cleanup);

const uid = sample[3]!.uid;

function Opening() {
  const open = useOpenProfile();
  return (
    <button type="button" onClick={() => open(uid)}>
      Open
    </button>
  );
}

function Profile() {
  const selected = useAppStore((state) => state.selectedUid);
  return <p>Profile of {selected}</p>;
}

describe("a profile opened from a view of its own", () => {
  // Where the profile shows: in the view's place (Moneyball, whose board stands in the player
  // view's place), or in the player view, which the main area then shows.
  it.each([
    ["moneyball", "progress", "in place", "progress"],
    ["moneyball", "scatter", "in place", "scatter"],
    ["scout", "progress", "player view", "player"],
    ["full", "scatter", "player view", "player"],
  ] as [Mode, "progress" | "scatter", string, string][])(
    "in %s mode from %s shows in the %s",
    (mode, view, where, kind) => {
      appStore.setState({ mode, view });
      render(
        <OwnPlace back="← Back" Profile={Profile}>
          <Opening />
        </OwnPlace>,
      );
      fireEvent.click(screen.getByRole("button", { name: "Open" }));
      expect(appStore.getState().selectedUid).toBe(uid);
      expect(mainAreaKind(appStore.getState())).toBe(kind);
      expect(screen.queryByText(`Profile of ${uid}`) !== null).toBe(where === "in place");
      // The view is kept, hidden while the profile shows in its place.
      expect(screen.queryByRole("button", { name: "Open" }) === null).toBe(where === "in place");
    },
  );

  it("goes back to the view as it was, and shows it again when the mode leaves Moneyball", () => {
    appStore.setState({ mode: "moneyball", view: "scatter" });
    render(
      <OwnPlace back="← Back to the scatter" Profile={Profile}>
        <Opening />
      </OwnPlace>,
    );
    const view = screen.getByRole("button", { name: "Open" });
    fireEvent.click(view);
    fireEvent.click(screen.getByRole("button", { name: "← Back to the scatter" }));
    expect(screen.queryByText(`Profile of ${uid}`)).toBeNull();
    expect(screen.getByRole("button", { name: "Open" })).toBe(view);

    fireEvent.click(view);
    act(() => appStore.getState().setMode("full"));
    expect(screen.queryByText(`Profile of ${uid}`)).toBeNull();
    expect(screen.getByRole("button", { name: "Open" })).toBe(view);
  });
});
