import { describe, expect, it, vi } from "vitest";
import { runInBackground } from "./background.ts";

// Steps that record how far they got, with the result given at the end.
function* counting(log: number[], count: number): Generator<void, string> {
  for (let i = 1; i <= count; i++) {
    log.push(i);
    yield;
  }
  return `counted ${count}`;
}

// A queue the test runs by hand: each call of `run` is one slice.
function manualQueue() {
  const queued: (() => void)[] = [];
  return { queue: (slice: () => void) => queued.push(slice), run: () => queued.shift()?.() };
}

describe("background job", () => {
  it("runs a slice at a time, ends once, and answers from the result after", () => {
    const log: number[] = [];
    const onDone = vi.fn();
    const { queue, run } = manualQueue();
    // A slice of no time takes one step each.
    const job = runInBackground(counting(log, 3), { sliceMs: 0, queue, onDone });
    expect(log).toEqual([]);
    run();
    expect(log).toEqual([1]);
    run();
    run();
    expect(job.done).toBe(false);
    run();
    expect([job.done, log, onDone.mock.calls]).toEqual([true, [1, 2, 3], [["counted 3"]]]);
    expect(job.finish()).toBe("counted 3");
    expect(log).toEqual([1, 2, 3]);
  });

  it.each([
    ["finished on the spot when asked early", false, [1, 2, 3, 4, 5]],
    ["stopped when cancelled", true, [1]],
  ])("is %s", (_, cancel, steps) => {
    const log: number[] = [];
    const { queue, run } = manualQueue();
    const job = runInBackground(counting(log, 5), { sliceMs: 0, queue });
    run();
    if (cancel) job.cancel();
    else expect(job.finish()).toBe("counted 5");
    run();
    run();
    expect(log).toEqual(steps);
  });

  it("runs one job at a time, in the order started, an urgent one first", () => {
    const log: string[] = [];
    function* job(name: string): Generator<void, void> {
      for (let i = 1; i <= 2; i++) {
        log.push(`${name}${i}`);
        yield;
      }
    }
    const { queue, run } = manualQueue();
    runInBackground(job("a"), { sliceMs: 0, queue });
    runInBackground(job("b"), { sliceMs: 0, queue });
    run();
    runInBackground(job("u"), { sliceMs: 0, queue, urgent: true });
    for (let i = 0; i < 8; i++) run();
    expect(log).toEqual(["a1", "u1", "u2", "a2", "b1", "b2"]);
  });
});
