import { describe, expect, it } from "vitest";
import type { QuorvaneBridge } from "../transport/bridge.ts";
import { diffReads } from "./historyCalls.ts";

describe("bridge calls", () => {
  it("sends the arguments the back end expects", async () => {
    const calls: [string, unknown][] = [];
    const bridge: QuorvaneBridge = {
      invoke: <T>(command: string, args?: Record<string, unknown>) => {
        calls.push([command, args]);
        return Promise.resolve({} as T);
      },
      listen: () => Promise.resolve(() => {}),
    };
    await diffReads(bridge, 4, 7);
    expect(calls).toEqual([["history_diff", { from: 4, to: 7 }]]);
  });
});
