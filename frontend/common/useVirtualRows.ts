// Long lists keep a few dozen row elements in the page whatever their length: only the rows in
// the scrolled viewport, and a few either side, are drawn.
import { useCallback, useLayoutEffect, useRef, useState, type UIEvent } from "react";
import { virtualRange } from "./virtualRange.ts";

// Every long list draws its rows this tall.
export const rowHeight = 40;

// Before the first layout (and in environments without one) a list is drawn as if this tall.
const unmeasuredHeight = 800;

export function useVirtualRows<E extends HTMLElement>(count: number) {
  const viewport = useRef<E>(null);
  const [scrollTop, setScrollTop] = useState(0);
  const [height, setHeight] = useState(0);

  useLayoutEffect(() => {
    const element = viewport.current;
    if (!element) return;
    setHeight(element.clientHeight);
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => setHeight(element.clientHeight));
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  const onScroll = useCallback((event: UIEvent<E>) => {
    setScrollTop(event.currentTarget.scrollTop);
  }, []);

  // Brings one row fully into view, scrolling as little as possible.
  const scrollToIndex = useCallback((index: number) => {
    const element = viewport.current;
    if (!element || index < 0) return;
    const shown = element.clientHeight || unmeasuredHeight;
    const top = index * rowHeight;
    let next = element.scrollTop;
    if (top < next) next = top;
    else if (top + rowHeight > next + shown) next = top + rowHeight - shown;
    if (next !== element.scrollTop) element.scrollTop = next;
    setScrollTop(next);
  }, []);

  const { startIndex, endIndex, totalHeight } = virtualRange(
    scrollTop,
    rowHeight,
    height || unmeasuredHeight,
    count,
  );
  return { viewport, onScroll, start: startIndex, end: endIndex, totalHeight, scrollToIndex };
}
