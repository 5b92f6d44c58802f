import { afterEach, describe, expect, it, vi } from "vitest";
import { createUpdateChecker, type UpdateState } from "./updateChecker";
import type { DownloadEvent, UpdateOffer, Updater } from "./updater";

// A fake updater whose answers the test controls step by step.
function fakeUpdater(offer: Partial<UpdateOffer> | null | Error) {
  let emit: (event: DownloadEvent) => void = () => {};
  let finish: (error?: unknown) => void = () => {};
  const relaunch = vi.fn(async () => {});
  const updater: Updater = {
    check() {
      if (offer instanceof Error) return Promise.reject(offer);
      if (!offer) return Promise.resolve(null);
      return Promise.resolve<UpdateOffer>({
        available: true,
        version: "0.0.2",
        body: "Faster reads.",
        downloadAndInstall: (onEvent) =>
          new Promise<void>((resolve, reject) => {
            emit = onEvent;
            // The bridge rejects with its text, so the fake does too.
            // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
            finish = (error) => (error === undefined ? resolve() : reject(error));
          }),
        ...offer,
      });
    },
    relaunch,
  };
  return {
    updater,
    relaunch,
    emit: (e: DownloadEvent) => emit(e),
    finish: (e?: unknown) => finish(e),
  };
}

function record(checker: ReturnType<typeof createUpdateChecker>) {
  const seen: UpdateState[] = [];
  checker.subscribe((s) => seen.push(s));
  return seen;
}

afterEach(() => vi.useRealTimers());

describe("update checker", () => {
  it("stays idle without the bridge", async () => {
    const checker = createUpdateChecker(null);
    const seen = record(checker);
    await checker.checkNow();
    await checker.download();
    expect(checker.getState()).toEqual({ kind: "idle" });
    expect(seen).toEqual([]);
  });

  it("offers a newer version and forgets it on dismiss", async () => {
    const fake = fakeUpdater({});
    const checker = createUpdateChecker(fake.updater);
    const seen = record(checker);
    await checker.checkNow();
    expect(seen).toEqual([
      { kind: "checking" },
      { kind: "available", version: "0.0.2", notes: "Faster reads." },
    ]);
    checker.dismiss();
    expect(checker.getState()).toEqual({ kind: "idle" });
    await checker.download();
    expect(checker.getState()).toEqual({ kind: "idle" });
  });

  it("is up to date for four seconds when nothing is offered, then idle", async () => {
    vi.useFakeTimers();
    const checker = createUpdateChecker(fakeUpdater(null).updater);
    await checker.checkNow();
    expect(checker.getState()).toEqual({ kind: "upToDate" });
    vi.advanceTimersByTime(3999);
    expect(checker.getState()).toEqual({ kind: "upToDate" });
    vi.advanceTimersByTime(1);
    expect(checker.getState()).toEqual({ kind: "idle" });
  });

  it("logs a failed check and goes back to idle", async () => {
    const warn = vi.fn();
    const checker = createUpdateChecker(fakeUpdater(new Error("offline")).updater, { warn });
    await checker.checkNow();
    expect(checker.getState()).toEqual({ kind: "idle" });
    expect(warn).toHaveBeenCalledWith("[UpdateCheck] check failed:", new Error("offline"));
  });

  it.each([
    {
      name: "with a content length",
      events: [
        { event: "Started", data: { contentLength: 1000 } },
        { event: "Progress", data: { chunkLength: 250 } },
        { event: "Progress", data: { chunkLength: 500 } },
        { event: "Progress", data: { chunkLength: 250 } },
      ] as DownloadEvent[],
      pcts: [0, 0, 25, 75, 100],
    },
    {
      name: "without a content length",
      events: [
        { event: "Started", data: {} },
        { event: "Progress", data: { chunkLength: 250 } },
        { event: "Progress", data: { chunkLength: 9000 } },
      ] as DownloadEvent[],
      pcts: [0, 0, 50, 50],
    },
  ])("downloads $name, then relaunches once installed", async ({ events, pcts }) => {
    const fake = fakeUpdater({});
    const checker = createUpdateChecker(fake.updater);
    await checker.checkNow();
    const seen = record(checker);
    const done = checker.download();
    for (const e of events) fake.emit(e);
    expect(seen).toEqual(pcts.map((pct) => ({ kind: "downloading", pct })));
    fake.emit({ event: "Finished" });
    expect(checker.getState()).toEqual({ kind: "ready" });
    expect(fake.relaunch).not.toHaveBeenCalled();
    fake.finish();
    await done;
    expect(fake.relaunch).toHaveBeenCalledTimes(1);
  });

  it.each([
    { name: "while downloading", finished: false },
    { name: "after the download, while installing", finished: true },
  ])("shows a failure $name until dismissed", async ({ finished }) => {
    const fake = fakeUpdater({});
    const checker = createUpdateChecker(fake.updater);
    await checker.checkNow();
    const done = checker.download();
    fake.emit({ event: "Started", data: { contentLength: 10 } });
    if (finished) fake.emit({ event: "Finished" });
    fake.finish("The package does not match its signature; nothing was changed.");
    await done;
    expect(checker.getState()).toEqual({
      kind: "error",
      message: "The package does not match its signature; nothing was changed.",
    });
    expect(fake.relaunch).not.toHaveBeenCalled();
    checker.dismiss();
    expect(checker.getState()).toEqual({ kind: "idle" });
  });

  it("reports a failed relaunch", async () => {
    const fake = fakeUpdater({});
    fake.relaunch.mockRejectedValueOnce("cannot restart");
    const checker = createUpdateChecker(fake.updater);
    await checker.checkNow();
    const done = checker.download();
    fake.emit({ event: "Finished" });
    fake.finish();
    await done;
    expect(checker.getState()).toEqual({ kind: "error", message: "cannot restart" });
  });
});

describe("update checker start", () => {
  it("takes the lost connection of a restart as the restart itself", async () => {
    const { bridgeUpdater } = await import("./updater");
    const { connectionLostText } = await import("../transport/websocket");
    const failing = (error: string) =>
      bridgeUpdater({
        // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- the bridge rejects with text
        invoke: () => Promise.reject(error),
        listen: () => Promise.resolve(() => {}),
      });
    await expect(failing(connectionLostText).relaunch()).resolves.toBeUndefined();
    await expect(failing("cannot start the program again").relaunch()).rejects.toBe(
      "cannot start the program again",
    );
  });

  it("checks through the bridge's commands and stays idle without one", async () => {
    const { makeUpdateChecker } = await import("./useUpdateChecker");
    const noBridge = makeUpdateChecker({} as Window);
    await noBridge.checkNow();
    expect(noBridge.getState()).toEqual({ kind: "idle" });

    const calls: [string, unknown][] = [];
    const bridge = {
      invoke: (command: string, args?: unknown) => {
        calls.push([command, args]);
        return Promise.resolve(
          command === "update_check"
            ? {
                rid: 3,
                currentVersion: "0.0.1",
                version: "0.0.2",
                date: null,
                body: null,
                rawJson: {},
              }
            : null,
        );
      },
      listen: () => Promise.resolve(() => {}),
    };
    const checker = makeUpdateChecker({ __QUORVANE__: bridge } as unknown as Window);
    await checker.checkNow();
    expect(checker.getState()).toEqual({ kind: "available", version: "0.0.2", notes: null });
    await checker.download();
    expect(calls).toEqual([
      ["update_check", undefined],
      ["update_download_and_install", { rid: 3 }],
      ["restart", undefined],
    ]);
  });
});
