// The scout board's own colour rules. Its score thresholds (75, 55, 35) are not the role-fit
// bands; only the colours are shared with them.
import { bandColour } from "../data/display.ts";

export interface ScoreStyle {
  colour: string;
  background: string;
}

export function scoreStyle(score: number | null): ScoreStyle {
  if (score === null) return { colour: "#7b8494", background: "#1a1f2a" };
  if (score >= 75) return { colour: bandColour.excellent, background: "#0a2a16" };
  if (score >= 55) return { colour: bandColour.good, background: "#0a1e2a" };
  if (score >= 35) return { colour: bandColour.average, background: "#1a1e0a" };
  return { colour: bandColour.low, background: "#2a0a0a" };
}

export interface ToneStyle {
  background: string;
  colour: string;
  border: string;
}

export function badgeToneStyle(tone: string): ToneStyle {
  if (tone === "good")
    return { background: "#0a2a16", colour: bandColour.excellent, border: "#1a4a2a" };
  if (tone === "bad") return { background: "#2a0a0a", colour: bandColour.low, border: "#4a1a1a" };
  return { background: "#0a1a2a", colour: bandColour.average, border: "#1a3a4a" };
}

export const lockedBadgeTexts: Readonly<Record<string, string>> = {
  "hidden-gem": "Hidden Gem — needs reputation data (Plan-3 reader-RE phase)",
  "sell-high": "Sell High — needs xG / match stats (production pillar parked, P3.M)",
  "buy-low": "Buy Low — needs xG / match stats (production pillar parked, P3.M)",
};

// Whole numbers, halves up: the board never shows the score's decimal.
export function wholeScore(score: number): number {
  return Math.round(score);
}
