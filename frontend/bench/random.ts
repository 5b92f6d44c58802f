// The deterministic generator the benchmarks draw their synthetic players from, so every run
// measures the same data: a 32-bit linear congruential step. Each call gives the next state.
export function lcg(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (Math.imul(state, 1_664_525) + 1_013_904_223) >>> 0;
    return state;
  };
}
