// Work the page does between its other work: a computation written as steps (a generator that
// pauses now and then) run a slice of a few milliseconds at a time, so clicks and keys are
// answered in between, and finished at once when its answer is wanted before it is done.

export interface BackgroundJob<T> {
  readonly done: boolean;
  /** Runs whatever is left now, on the caller's time, and gives the result. */
  finish(): T;
  cancel(): void;
}

export interface BackgroundOptions<T> {
  sliceMs?: number;
  // Called once with the result when the steps end in the background.
  onDone?: (result: T) => void;
  // How the next slice is queued: a zero-delay timer unless a test hands in its own.
  queue?: (slice: () => void) => void;
}

const queueTask = (slice: () => void) => void setTimeout(slice, 0);

export function runInBackground<T>(
  steps: Iterator<unknown, T>,
  { sliceMs = 8, onDone, queue = queueTask }: BackgroundOptions<T> = {},
): BackgroundJob<T> {
  let result: { value: T } | null = null;
  let cancelled = false;

  // Steps until the end or until `stop` says the slice is used up; true at the end.
  const advance = (stop: () => boolean): boolean => {
    while (!result) {
      const next = steps.next();
      if (next.done) result = { value: next.value };
      else if (stop()) return false;
    }
    return true;
  };

  const slice = () => {
    if (cancelled || result) return;
    const end = performance.now() + sliceMs;
    if (advance(() => performance.now() >= end)) onDone?.(result!.value);
    else queue(slice);
  };
  queue(slice);

  return {
    get done() {
      return result !== null;
    },
    finish() {
      if (!result) advance(() => false);
      return result!.value;
    },
    cancel() {
      cancelled = true;
    },
  };
}
