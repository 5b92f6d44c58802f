// The texts of the start-up screen.
import type { ReadProgress } from "../state/store.ts";

export const startupMessages: readonly string[] = [
  "Reading true attributes…",
  "No save edits — read-only…",
  "Unlocking hidden potentials…",
  "Scanning squad data…",
  "Almost there…",
  "Loading player profiles…",
];

export const startupMessageMs = 2500;

// Groups of three digits joined by commas, counted from the right, whatever the user's locale.
export function groupDigits(value: number): string {
  const whole = Math.trunc(value);
  const digits = String(Math.abs(whole));
  const grouped = digits.replace(/\B(?=(\d{3})+$)/g, ",");
  return whole < 0 ? `-${grouped}` : grouped;
}

export function progressLine(progress: ReadProgress | null): string {
  if (progress === null || progress.phase === "scanning" || progress.total === 0) {
    return "Locating squad data…";
  }
  return `Reading players… ${groupDigits(progress.done)} / ${groupDigits(progress.total)}`;
}
