import { afterEach, describe, expect, it, vi } from "vitest";
import { SampleReader } from "../data/sample.ts";
import { appStore, sampleSource } from "../state/store.ts";
import { groupColumn } from "./measures.ts";
import { warmUpAfterReads } from "./warmUp.ts";

afterEach(() => vi.unstubAllGlobals());

describe("the scatter's work ahead of its first drawing", () => {
  it("is asked for once per finished list, when the page is idle", () => {
    const idle: (() => void)[] = [];
    vi.stubGlobal("requestIdleCallback", (work: () => void) => idle.push(work));
    warmUpAfterReads();
    const reading = new SampleReader().getPlayers();
    appStore.setState({ connState: "connecting", source: { ...sampleSource(), players: reading } });
    expect(idle).toHaveLength(0);
    appStore.setState({ connState: "connected" });
    expect(idle).toHaveLength(1);
    // A change of anything but the list asks for nothing more.
    appStore.setState({ search: "a" });
    expect(idle).toHaveLength(1);
    idle[0]!();
    expect(groupColumn(reading).groups).toHaveLength(reading.length);
    // Each new list once more.
    appStore.setState({ source: { ...sampleSource(), players: [...reading] } });
    expect(idle).toHaveLength(2);
  });
});
