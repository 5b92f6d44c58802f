// The update checker behind the pop-up: one state, changed only by checkNow, download and dismiss
// and by what the updater answers. Knows nothing of React.
import { errorText } from "../data/errorText.ts";
import type { DownloadEvent, UpdateOffer, Updater } from "./updater";

export type UpdateState =
  | { kind: "idle" }
  | { kind: "checking" }
  | { kind: "available"; version: string; notes: string | null }
  | { kind: "upToDate" }
  | { kind: "downloading"; pct: number }
  | { kind: "ready" }
  | { kind: "error"; message: string };

export interface UpdateChecker {
  getState(): UpdateState;
  subscribe(listener: (state: UpdateState) => void): () => void;
  checkNow(): Promise<void>;
  download(): Promise<void>;
  dismiss(): void;
  dispose(): void;
}

export interface CheckerOptions {
  // How long "up to date" lasts before the checker falls back to idle.
  upToDateMs?: number;
  warn?: (...args: unknown[]) => void;
}

export const idleState: UpdateState = { kind: "idle" };

// Percent of a download: the running count against the stated length, or a steady 50 % when the
// server stated none.
export function downloadPercent(received: number, contentLength: number): number {
  if (contentLength <= 0) return 50;
  return Math.min(100, Math.round((received / contentLength) * 100));
}

// updater is null outside the desktop window (no bridge): then every operation does nothing.
export function createUpdateChecker(
  updater: Updater | null,
  options: CheckerOptions = {},
): UpdateChecker {
  const upToDateMs = options.upToDateMs ?? 4000;
  const warn = options.warn ?? ((...args: unknown[]) => console.warn(...args));
  let state: UpdateState = idleState;
  let offer: UpdateOffer | null = null;
  let upToDateTimer: ReturnType<typeof setTimeout> | undefined;
  const listeners = new Set<(state: UpdateState) => void>();

  const set = (next: UpdateState) => {
    clearTimeout(upToDateTimer);
    upToDateTimer = undefined;
    state = next;
    for (const listener of listeners) listener(state);
  };

  return {
    getState: () => state,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    async checkNow() {
      if (!updater) return;
      set({ kind: "checking" });
      try {
        const found = await updater.check();
        if (found?.available) {
          offer = found;
          set({ kind: "available", version: found.version, notes: found.body ?? null });
        } else {
          set({ kind: "upToDate" });
          upToDateTimer = setTimeout(() => {
            if (state.kind === "upToDate") set(idleState);
          }, upToDateMs);
        }
      } catch (error) {
        warn("[UpdateCheck] check failed:", error);
        set(idleState);
      }
    },
    async download() {
      if (!updater || !offer || state.kind !== "available") return;
      const current = offer;
      set({ kind: "downloading", pct: 0 });
      let contentLength = 0;
      let received = 0;
      try {
        await current.downloadAndInstall((event: DownloadEvent) => {
          if (event.event === "Started") {
            contentLength = event.data?.contentLength ?? 0;
            received = 0;
            set({ kind: "downloading", pct: 0 });
          } else if (event.event === "Progress") {
            received += event.data.chunkLength;
            set({ kind: "downloading", pct: downloadPercent(received, contentLength) });
          } else if (event.event === "Finished") {
            set({ kind: "ready" });
          }
        });
        await updater.relaunch();
      } catch (error) {
        set({ kind: "error", message: errorText(error) });
      }
    },
    dismiss() {
      offer = null;
      set(idleState);
    },
    dispose() {
      clearTimeout(upToDateTimer);
      listeners.clear();
    },
  };
}
