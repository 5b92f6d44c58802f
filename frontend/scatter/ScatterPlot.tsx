// The scatter's drawing surface: uPlot draws the axes, their titles and grid and lets the user
// drag a rectangle; the points are painted straight onto its canvas, a small translucent square
// each, so that 70,000 of them draw in a few milliseconds and denser places look denser.
// The chart is made once: its scales run from 0 to 1 across the plot and its axes read the
// current measures when they draw, so new points or measures only draw it again. Showing a
// selection moves uPlot's rectangle and paints nothing again.
import { useEffect, useRef, useState } from "react";
import type uPlot from "uplot";
import "uplot/dist/uPlot.min.css";
import type { Measure } from "./measures.ts";
import { nearestPoint, paintPoints, type GroupPoints } from "./points.ts";
import {
  axisTicks,
  fromUnit,
  toUnit,
  valuesToRect,
  type PixelRect,
  type PlotSize,
  type Scale,
  type Span,
} from "./scales.ts";
import styles from "./ScatterView.module.css";

export interface PlotAxis {
  measure: Measure;
  scale: Scale;
  format: (value: number) => string;
}

export interface ScatterPlotProps {
  sets: readonly GroupPoints[];
  shown: readonly boolean[];
  // One colour a group.
  colours: readonly (readonly [number, number, number])[];
  x: PlotAxis;
  y: PlotAxis;
  label: string;
  // The rectangle to keep drawn, in values; null for none.
  selected: { x: Span; y: Span } | null;
  onSelect: (rect: PixelRect, size: PlotSize) => void;
  onClear: () => void;
  onPick: (row: number) => void;
  describe: (row: number) => readonly string[];
}

const theme = {
  axis: "#7b8494",
  grid: "#1c222e",
  font: '12px system-ui, -apple-system, "Segoe UI", Roboto, sans-serif',
  labelFont: '600 13px system-ui, -apple-system, "Segoe UI", Roboto, sans-serif',
};

// The more points, the smaller and fainter each, so that a crowd still shows its shape.
function pointLook(count: number): { size: number; alpha: number } {
  if (count > 20_000) return { size: 2, alpha: 0.35 };
  if (count > 3_000) return { size: 3, alpha: 0.5 };
  return { size: 5, alpha: 0.8 };
}

// The axes read their measure through `axis` whenever they are drawn. Ticks stand at least
// this many pixels apart.
const tickSpace = { x: 56, y: 30 };

function axisOptions(axis: () => PlotAxis, key: "x" | "y"): uPlot.Axis {
  return {
    scale: key,
    stroke: theme.axis,
    font: theme.font,
    labelFont: theme.labelFont,
    label: () => axis().measure.label,
    labelSize: 22,
    size: () => (key === "x" ? 34 : axis().measure.log ? 62 : 46),
    gap: 4,
    grid: { stroke: theme.grid, width: 1 },
    ticks: { stroke: theme.grid, size: 4 },
    splits: (u) => {
      const { measure, scale } = axis();
      const pixels = (key === "x" ? u.bbox.width : u.bbox.height) / (devicePixelRatio || 1);
      return axisTicks(scale, measure.step, pixels, tickSpace[key]).map((tick) =>
        toUnit(scale, tick),
      );
    },
    filter: (_u, splits) => splits,
    values: (_u, splits) => {
      const { scale, format } = axis();
      // Back from the plot's fraction to the tick's value, without the rounding's residue.
      return splits.map((split) => format(Number(fromUnit(scale, split).toPrecision(10))));
    },
  };
}

function plotSize(plot: uPlot): PlotSize {
  return { width: plot.over.clientWidth, height: plot.over.clientHeight };
}

function showSelection(plot: uPlot, selected: ScatterPlotProps["selected"], x: Scale, y: Scale) {
  const rect = selected
    ? valuesToRect(selected, plotSize(plot), x, y)
    : { left: 0, top: 0, width: 0, height: 0 };
  plot.setSelect(rect, false);
}

// The chart's code is fetched once the page is idle, so that the first opening need not wait.
const chart = () => import("uplot");
if (typeof requestIdleCallback === "function") requestIdleCallback(() => void chart());

export function ScatterPlot(props: ScatterPlotProps) {
  const holder = useRef<HTMLDivElement>(null);
  const plotRef = useRef<uPlot | null>(null);
  // The latest props for uPlot's hooks and the pointer handlers, which outlive a render.
  const latest = useRef(props);
  useEffect(() => {
    latest.current = props;
  });
  const [tip, setTip] = useState<{
    left: number;
    top: number;
    flip: boolean;
    lines: readonly string[];
  } | null>(null);
  const { sets, colours, x, y, shown, selected } = props;

  useEffect(() => {
    const element = holder.current;
    if (!element) return;
    let plot: uPlot | null = null;
    let observer: ResizeObserver | null = null;
    let current = true;

    // The points are painted by hand into one image, kept from drawing to drawing, and laid
    // over the grid once uPlot has drawn it. The holder names the axes last drawn.
    const layer = document.createElement("canvas");
    let image: ImageData | null = null;
    const paint = (u: uPlot) => {
      const { sets, shown, x, y } = latest.current;
      const { left, top } = u.bbox;
      const width = Math.round(u.bbox.width);
      const height = Math.round(u.bbox.height);
      if (width <= 0 || height <= 0) return;
      if (!image || image.width !== width || image.height !== height) {
        image = new ImageData(width, height);
        layer.width = width;
        layer.height = height;
      }
      const { size, alpha } = pointLook(sets.reduce((sum, set) => sum + set.rows.length, 0));
      const side = Math.max(1, Math.round(size * (devicePixelRatio || 1)));
      paintPoints(image, sets, shown, colours, side, alpha);
      layer.getContext("2d")!.putImageData(image, 0, 0);
      u.ctx.drawImage(layer, left, top);
      element.dataset.axes = `${x.measure.key},${y.measure.key}`;
    };

    void chart().then(({ default: UPlot }) => {
      if (!current) return;
      const unit = { time: false, range: (): uPlot.Range.MinMax => [0, 1] };
      const options: uPlot.Options = {
        mode: 2,
        width: Math.max(element.clientWidth, 320),
        height: Math.max(element.clientHeight, 240),
        legend: { show: false },
        cursor: {
          x: false,
          y: false,
          points: { show: false },
          drag: { x: true, y: true, setScale: false, dist: 5 },
          // Points are found by the view itself, over all groups at once.
          dataIdx: () => null,
        },
        scales: { x: unit, y: unit },
        // One empty series holds the scales; the points are painted above.
        series: [
          {},
          {
            facets: [
              { scale: "x", auto: false },
              { scale: "y", auto: false },
            ],
            points: { show: false },
            paths: () => null,
          },
        ] as uPlot.Series[],
        axes: [axisOptions(() => latest.current.x, "x"), axisOptions(() => latest.current.y, "y")],
        hooks: {
          draw: [paint],
          setSelect: [
            (u) => {
              const { left, top, width, height } = u.select;
              if (width > 0 && height > 0) {
                latest.current.onSelect({ left, top, width, height }, plotSize(u));
              }
            },
          ],
        },
      };
      const corners = [
        [0, 1],
        [0, 1],
      ];
      plot = new UPlot(options, [null, corners] as unknown as uPlot.AlignedData, element);
      plotRef.current = plot;
      const shownSelection = () => {
        const { selected, x, y } = latest.current;
        showSelection(plot!, selected, x.scale, y.scale);
      };
      shownSelection();
      if (typeof ResizeObserver === "undefined") return;
      observer = new ResizeObserver(() => {
        if (!plot) return;
        const width = Math.max(element.clientWidth, 320);
        const height = Math.max(element.clientHeight, 240);
        // The first report is of the size the plot was made at.
        if (width === plot.width && height === plot.height) return;
        plot.setSize({ width, height });
        shownSelection();
      });
      observer.observe(element);
    });
    return () => {
      current = false;
      observer?.disconnect();
      plot?.destroy();
      plotRef.current = null;
    };
  }, [colours]);

  // New points or measures: the same chart draws again, its axes worked out anew.
  useEffect(() => {
    plotRef.current?.redraw(false, true);
  }, [sets, x, y]);

  useEffect(() => {
    plotRef.current?.redraw(false, false);
  }, [shown]);

  useEffect(() => {
    const plot = plotRef.current;
    if (plot) showSelection(plot, selected, x.scale, y.scale);
  }, [selected, x, y]);

  // Where the pointer is over the plotting area, and the player under it.
  const surface = useRef<HTMLDivElement>(null);
  const pointAt = (event: { clientX: number; clientY: number }) => {
    const plot = plotRef.current;
    if (!plot || !surface.current) return null;
    const box = plot.over.getBoundingClientRect();
    const at = { x: event.clientX - box.left, y: event.clientY - box.top };
    const size = plotSize(plot);
    if (at.x < 0 || at.y < 0 || at.x > size.width || at.y > size.height) return null;
    const row = nearestPoint(sets, latest.current.shown, at, size, 6);
    const outer = surface.current.getBoundingClientRect();
    // Past the middle the tip opens to the left of the pointer, so that it stays on the card.
    const tip = {
      left: event.clientX - outer.left,
      top: event.clientY - outer.top,
      flip: at.x > size.width / 2,
    };
    return { row, tip };
  };

  const pressed = useRef<{ x: number; y: number } | null>(null);
  const frame = useRef(0);

  return (
    <div
      ref={surface}
      className={styles.plot}
      onMouseDown={(event) => (pressed.current = { x: event.clientX, y: event.clientY })}
      onMouseMove={(event) => {
        if (pressed.current && event.buttons) {
          setTip(null);
          return;
        }
        const { clientX, clientY } = event;
        cancelAnimationFrame(frame.current);
        frame.current = requestAnimationFrame(() => {
          const found = pointAt({ clientX, clientY });
          if (!found || found.row === null) return setTip(null);
          setTip({ ...found.tip, lines: latest.current.describe(found.row) });
        });
      }}
      onMouseLeave={() => {
        cancelAnimationFrame(frame.current);
        setTip(null);
      }}
      onClick={(event) => {
        const down = pressed.current;
        pressed.current = null;
        // The end of a drag is not a click.
        if (down && Math.hypot(event.clientX - down.x, event.clientY - down.y) > 4) return;
        const found = pointAt(event);
        if (!found) return;
        if (found.row !== null) latest.current.onPick(found.row);
        else latest.current.onClear();
      }}
    >
      <div ref={holder} className={styles.canvas} role="img" aria-label={props.label} />
      {tip && (
        <div
          className={`${styles.tip} ${tip.flip ? styles.flip : ""}`}
          role="tooltip"
          style={{ left: tip.left, top: tip.top }}
        >
          {tip.lines.map((line, i) => (
            <div key={i} className={i === 0 ? styles.tipName : undefined}>
              {line}
            </div>
          ))}
        </div>
      )}
    </div>
  );
}
