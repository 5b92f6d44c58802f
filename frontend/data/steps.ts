// Long computations written as generators that pause (yield) now and then, so the page can run
// them a slice at a time between its other work, or all at once when the answer is wanted now.

/** Runs the steps to the end and gives their result. */
export function drain<T>(steps: Iterator<unknown, T>): T {
  for (;;) {
    const next = steps.next();
    if (next.done) return next.value;
  }
}
