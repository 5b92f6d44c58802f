import { afterEach, describe, expect, it, vi } from "vitest";
import { getBridge, type QuorvaneBridge } from "./bridge";

describe("getBridge", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("says the back end is missing when no transport installed the bridge", () => {
    vi.stubGlobal("window", {});
    expect(() => getBridge()).toThrow("not connected");
  });

  it("hands out the transport's bridge object", () => {
    const bridge: QuorvaneBridge = {
      invoke: () => Promise.resolve(null as never),
      listen: () => Promise.resolve(() => {}),
    };
    vi.stubGlobal("window", { __QUORVANE__: bridge });
    expect(getBridge()).toBe(bridge);
  });
});
