// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { createUpdateChecker, type UpdateState } from "../update/updateChecker";
import type { DownloadEvent, Updater } from "../update/updater";
import { UpdatePopup, useUpdateState } from "./UpdatePopup";
import type { UpdateChecker } from "../update/updateChecker";

afterEach(cleanup);

function Harness({ checker }: { checker: UpdateChecker }) {
  const state = useUpdateState(checker);
  return (
    <UpdatePopup
      state={state}
      onDownload={() => void checker.download()}
      onDismiss={() => checker.dismiss()}
    />
  );
}

// An updater that offers v0.0.2, installing it as `install` does.
function offering(
  install: (onEvent: (event: DownloadEvent) => void) => Promise<void>,
  relaunch: () => Promise<void> = async () => {},
): Updater {
  return {
    check: () =>
      Promise.resolve({
        available: true,
        version: "0.0.2",
        body: null,
        downloadAndInstall: install,
      }),
    relaunch,
  };
}

describe("update pop-up", () => {
  it.each<[UpdateState, string | null]>([
    [{ kind: "idle" }, null],
    [{ kind: "checking" }, null],
    [{ kind: "upToDate" }, null],
    [
      { kind: "available", version: "0.0.2", notes: "Line one\nLine two" },
      "Update available — v0.0.2",
    ],
    [{ kind: "downloading", pct: 42 }, "Downloading update…42%"],
    [{ kind: "ready" }, "Update installed — relaunching…"],
    [{ kind: "error", message: "no space left" }, "Update failed: no space leftDismiss"],
  ])("in %o shows %s", (state, text) => {
    render(<UpdatePopup state={state} onDownload={() => {}} onDismiss={() => {}} />);
    const card = screen.queryByRole("dialog", { name: "Update available" });
    if (text === null) {
      expect(card).toBeNull();
      return;
    }
    expect(card?.textContent).toContain(text);
    if (state.kind === "downloading") {
      const bar = screen.getByRole("progressbar");
      expect(bar.getAttribute("aria-valuenow")).toBe("42");
      expect(bar.getAttribute("aria-valuemin")).toBe("0");
      expect(bar.getAttribute("aria-valuemax")).toBe("100");
    }
  });

  it("shows the notes of an offer and no notes line without them", () => {
    const { rerender } = render(
      <UpdatePopup
        state={{ kind: "available", version: "1.0.0", notes: "Faster reads." }}
        onDownload={() => {}}
        onDismiss={() => {}}
      />,
    );
    expect(screen.getByText("Faster reads.")).toBeTruthy();
    rerender(
      <UpdatePopup
        state={{ kind: "available", version: "1.0.0", notes: null }}
        onDownload={() => {}}
        onDismiss={() => {}}
      />,
    );
    expect(screen.getByRole("dialog").querySelectorAll("p")).toHaveLength(1);
  });

  it("walks from the offer through the download to the relaunch by its buttons", async () => {
    let emit: (e: DownloadEvent) => void = () => {};
    let finish: () => void = () => {};
    const relaunch = vi.fn(async () => {});
    const updater = offering(
      (onEvent) =>
        new Promise<void>((resolve) => {
          emit = onEvent;
          finish = resolve;
        }),
      relaunch,
    );
    const checker = createUpdateChecker(updater);
    render(<Harness checker={checker} />);
    await act(() => checker.checkNow());
    fireEvent.click(screen.getByRole("button", { name: "Download" }));
    expect(screen.getByRole("progressbar").getAttribute("aria-valuenow")).toBe("0");
    act(() => emit({ event: "Started", data: { contentLength: 200 } }));
    act(() => emit({ event: "Progress", data: { chunkLength: 50 } }));
    expect(screen.getByText("25%")).toBeTruthy();
    act(() => emit({ event: "Finished" }));
    expect(screen.getByText("Update installed — relaunching…")).toBeTruthy();
    await act(() => {
      finish();
      return Promise.resolve();
    });
    expect(relaunch).toHaveBeenCalledTimes(1);
  });

  it.each(["Later", "Dismiss update"])("closes the offer with %s", async (name) => {
    const updater = offering(async () => {});
    const checker = createUpdateChecker(updater);
    render(<Harness checker={checker} />);
    await act(() => checker.checkNow());
    fireEvent.click(screen.getByRole("button", { name }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(checker.getState()).toEqual({ kind: "idle" });
  });
});
