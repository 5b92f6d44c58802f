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
  // Ahead of the jobs already waiting (what the user is waiting for).
  urgent?: boolean;
  // How the next slice is queued: a zero-delay timer unless a test hands in its own.
  queue?: (slice: () => void) => void;
}

// A message to the page itself: unlike a chain of zero-delay timers, which the browser holds back
// by 4 ms each once they nest, it runs as soon as the page has nothing more urgent to do.
let channel: { port: MessagePort; slices: (() => void)[] } | null = null;
function queueTask(slice: () => void): void {
  if (typeof MessageChannel !== "function") return void setTimeout(slice, 0);
  if (!channel) {
    const { port1, port2 } = new MessageChannel();
    const slices: (() => void)[] = [];
    port1.onmessage = () => slices.shift()?.();
    // In Node (tests) an open port would keep the process alive.
    (port1 as { unref?: () => void }).unref?.();
    (port2 as { unref?: () => void }).unref?.();
    channel = { port: port2, slices };
  }
  channel.slices.push(slice);
  channel.port.postMessage(null);
}

// The page's jobs take turns in the order they were started (an urgent one first): one runs its
// slices to its end before the next begins, so the first started is ready first.
const waiting: (() => boolean)[] = [];
let queued = false;

function runFirst(queue: (slice: () => void) => void) {
  queued = false;
  const first = waiting[0];
  if (!first) return;
  if (first()) waiting.splice(waiting.indexOf(first), 1);
  if (waiting.length > 0) {
    queued = true;
    queue(() => runFirst(queue));
  }
}

export function runInBackground<T>(
  steps: Iterator<unknown, T>,
  { sliceMs = 8, onDone, queue = queueTask, urgent = false }: BackgroundOptions<T> = {},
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

  // One slice; true when the job has nothing more to do in the background.
  const slice = (): boolean => {
    if (cancelled || result) return true;
    const end = performance.now() + sliceMs;
    if (!advance(() => performance.now() >= end)) return false;
    onDone?.(result!.value);
    return true;
  };
  if (urgent) waiting.unshift(slice);
  else waiting.push(slice);
  if (!queued) {
    queued = true;
    queue(() => runFirst(queue));
  }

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
