import { describe, expect, it } from "vitest";
import { virtualRange } from "./virtualRange.ts";

describe("virtualRange", () => {
  it.each([
    ["an empty list", [0, 40, 400, 0], [0, 0, 0, 0]],
    ["a row height of 0", [0, 0, 400, 10], [0, 0, 0, 0]],
    ["an unmeasured viewport: every row", [0, 40, 0, 1000], [0, 1000, 0, 40_000]],
    ["the top of 1,000 rows", [0, 40, 400, 1000], [0, 14, 0, 40_000]],
    ["4,000 pixels down", [4000, 40, 400, 1000], [96, 114, 3840, 40_000]],
    ["the very end", [39_600, 40, 400, 1000], [986, 1000, 39_440, 40_000]],
  ] as const)("%s", (_, [offset, row, viewport, total], [start, end, top, height]) => {
    expect(virtualRange(offset, row, viewport, total)).toEqual({
      startIndex: start,
      endIndex: end,
      offsetTop: top,
      totalHeight: height,
    });
  });
});
