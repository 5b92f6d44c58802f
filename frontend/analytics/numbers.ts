/**
 * x × 10^decimals rounded half up (an exact tie goes up), divided back: the rule behind every
 * one-decimal percentage and score of the analytics.
 */
export function roundHalfUpTo(x: number, decimals: number): number {
  const scale = 10 ** decimals;
  return Math.round(x * scale) / scale;
}
