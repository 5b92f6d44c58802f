// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { SampleReader } from "../data/sample.ts";
import { appStore } from "../data/store.ts";
import { App } from "./App.tsx";

// Rendering the whole shell in jsdom takes seconds on a busy machine.
vi.setConfig({ testTimeout: 30_000 });

const text = "143 of 5000 elements could not be read; the list may be incomplete";

beforeEach(() => {
  localStorage.clear();
  appStore.setState({
    players: new SampleReader().getPlayers(),
    connState: "connected",
    readNotice: null,
  });
});
afterEach(cleanup);

it("shows the incomplete read over the players until it is dismissed", () => {
  render(<App devMode={false} />);
  expect(screen.queryByText(text)).toBeNull();
  act(() => appStore.setState({ readNotice: text }));
  expect(screen.getByText(text).closest("[role=status]")).not.toBeNull();
  fireEvent.click(screen.getByRole("button", { name: "Dismiss" }));
  expect(screen.queryByText(text)).toBeNull();
  expect(appStore.getState().readNotice).toBeNull();
});
