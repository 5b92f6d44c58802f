// A player's development over the kept reads of his save: current and potential ability on the
// left scale, value on the right. Drawn by uPlot; shown from the second kept read on.
import { useEffect, useRef, useState } from "react";
import type uPlot from "uplot";
import "uplot/dist/uPlot.min.css";
import { errorText } from "../data/errorText.ts";
import { historyFailedText, type PlayerSeries } from "../data/history.ts";
import { useAppStore } from "../state/useAppStore.ts";
import { formatMoney } from "../data/money.ts";
import styles from "./DevelopmentChart.module.css";

const chartHeight = 170;
// The theme's colours; a canvas cannot read CSS custom properties.
const colours = {
  ca: "#0aff6f",
  pa: "#5aa9ff",
  value: "#e0b84a",
  axis: "#7b8494",
  grid: "#1c222e",
};

export const oneReadText =
  "One kept read of this player so far — his development shows from the next read of this save.";

const readDay = new Intl.DateTimeFormat("en-GB", {
  day: "numeric",
  month: "short",
  hour: "2-digit",
  minute: "2-digit",
});

// The reads stand evenly spaced, each under its date: reads come weeks or seconds apart, and a time
// scale would crowd or stretch them.
function chartOptions(width: number, takenAt: readonly number[]): uPlot.Options {
  const axis = {
    stroke: colours.axis,
    grid: { stroke: colours.grid, width: 1 },
    ticks: { stroke: colours.grid },
  };
  const reads = takenAt.map((_, i) => i);
  const last = reads.length - 1;
  return {
    width,
    height: chartHeight,
    cursor: { drag: { x: false, y: false } },
    legend: { live: false },
    scales: {
      x: { time: false, range: [-0.25, last + 0.25] },
      ability: { range: [0, 200] },
      value: { range: (_u, _min, max) => [0, Math.max(max, 1) * 1.15] },
    },
    series: [
      { label: "Read" },
      {
        label: "CA",
        scale: "ability",
        stroke: colours.ca,
        width: 2,
        points: { show: true, size: 6 },
      },
      {
        label: "PA",
        scale: "ability",
        stroke: colours.pa,
        width: 2,
        dash: [6, 4],
        points: { show: true, size: 6 },
      },
      {
        label: "Value",
        scale: "value",
        stroke: colours.value,
        width: 2,
        points: { show: true, size: 6 },
        value: (_u, v) => (v === null ? "—" : formatMoney(v)),
      },
    ],
    axes: [
      {
        ...axis,
        splits: () => reads,
        values: (_u, splits) =>
          splits.map((i) => (takenAt[i] === undefined ? "" : readDay.format(new Date(takenAt[i])))),
      },
      { ...axis, scale: "ability", size: 44 },
      {
        ...axis,
        scale: "value",
        side: 1,
        size: 64,
        grid: { show: false },
        values: (_u, ticks) => ticks.map((t) => formatMoney(t)),
      },
    ],
  };
}

function Chart({ series }: { series: PlayerSeries }) {
  const holder = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const element = holder.current;
    if (!element) return;
    const data: uPlot.AlignedData = [
      series.series.map((_, i) => i),
      series.series.map((p) => p.ca),
      series.series.map((p) => p.pa),
      series.series.map((p) => p.value),
    ];
    let plot: uPlot | null = null;
    let observer: ResizeObserver | null = null;
    let current = true;
    // Loaded with the first chart: most sessions never open one.
    void import("uplot").then(({ default: UPlot }) => {
      if (!current) return;
      const takenAt = series.series.map((p) => p.takenAt);
      plot = new UPlot(chartOptions(Math.max(element.clientWidth, 320), takenAt), data, element);
      if (typeof ResizeObserver === "undefined") return;
      observer = new ResizeObserver(() =>
        plot?.setSize({ width: Math.max(element.clientWidth, 320), height: chartHeight }),
      );
      observer.observe(element);
    });
    return () => {
      current = false;
      observer?.disconnect();
      plot?.destroy();
    };
  }, [series]);
  return <div ref={holder} className={styles.chart} role="img" aria-label={describe(series)} />;
}

function describe(series: PlayerSeries): string {
  const first = series.series[0]!;
  const last = series.series[series.series.length - 1]!;
  return `Over ${series.series.length} kept reads: CA ${first.ca} to ${last.ca}, PA ${first.pa} to ${last.pa}, value ${formatMoney(first.value)} to ${formatMoney(last.value)}`;
}

export function DevelopmentChart({ uid }: { uid: number }) {
  // The answer for the uid it was asked for: another player's never shows under this one.
  const [answer, setAnswer] = useState<{
    uid: number;
    series: PlayerSeries | null;
    failure: string | null;
  } | null>(null);

  const playerSeries = useAppStore((s) => s.playerSeries);
  useEffect(() => {
    let current = true;
    // No back end (the sample squad in a plain page): no history to show.
    const asked = playerSeries(uid);
    if (asked === null) return;
    asked.then(
      (series) => current && setAnswer({ uid, series, failure: null }),
      (error: unknown) =>
        current && setAnswer({ uid, series: null, failure: errorText(error, historyFailedText) }),
    );
    return () => {
      current = false;
    };
  }, [uid, playerSeries]);

  const series = answer?.uid === uid ? answer.series : null;
  const failure = answer?.uid === uid ? answer.failure : null;
  if (failure === null && (series === null || series.series.length === 0)) return null;
  return (
    <section className={styles.development} aria-label="Development">
      <h3 className={styles.caption}>Development</h3>
      {failure !== null ? (
        <p className={styles.note}>{failure}</p>
      ) : series!.series.length < 2 ? (
        <p className={styles.note}>{oneReadText}</p>
      ) : (
        <Chart series={series!} />
      )}
    </section>
  );
}
