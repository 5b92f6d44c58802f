// Which rows of a long list to draw: those in sight plus a few above and below, so scrolling
// never shows an empty gap before the next frame is drawn.
export interface VirtualRange {
  startIndex: number;
  // Exclusive.
  endIndex: number;
  offsetTop: number;
  totalHeight: number;
}

export const defaultOverscan = 4;

export function virtualRange(
  scrollOffset: number,
  rowHeight: number,
  viewportHeight: number,
  total: number,
  overscan: number = defaultOverscan,
): VirtualRange {
  if (total <= 0 || rowHeight <= 0) {
    return { startIndex: 0, endIndex: 0, offsetTop: 0, totalHeight: 0 };
  }
  const totalHeight = total * rowHeight;
  // Not measured yet: everything is in range until the first layout says otherwise.
  if (viewportHeight <= 0) return { startIndex: 0, endIndex: total, offsetTop: 0, totalHeight };
  const first = Math.max(0, Math.floor(scrollOffset / rowHeight));
  const last = Math.min(total - 1, Math.floor((scrollOffset + viewportHeight - 1) / rowHeight));
  const startIndex = Math.max(0, first - overscan);
  const endIndex = Math.min(total, last + 1 + overscan);
  return { startIndex, endIndex, offsetTop: startIndex * rowHeight, totalHeight };
}
