// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, expect, it } from "vitest";
import { appStore } from "../state/store.ts";
import { showSample } from "../state/test-support.ts";
import { App } from "./App.tsx";

const text = "143 of 5000 elements could not be read; the list may be incomplete";

beforeEach(() => {
  showSample();
  appStore.setState({ readNotice: null });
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
