// The scatter: every visible player as one point by two measures of the user's choice, coloured
// by position group, next to the filter panel. Hovering a point names the player, clicking it
// opens his profile, and a rectangle drawn over the points becomes filter ranges on request.
import { useDeferredValue, useEffect, useMemo, useState } from "react";
import { useOpenProfile } from "../common/openProfile.ts";
import { knowledgeLookup } from "../data/display.ts";
import { formatMoney } from "../data/money.ts";
import { playerBestPosition } from "../data/positions.ts";
import { FilterPanel } from "../filters/FilterPanel.tsx";
import { roleFits, visiblePlayers } from "../state/store.ts";
import { useAppStore } from "../state/useAppStore.ts";
import {
  availableMeasures,
  axesInMode,
  groupColumn,
  measureColumn,
  measureOf,
  positionGroups,
  type Axes,
  type Measure,
  type MeasureKey,
} from "./measures.ts";
import { groupPoints } from "./points.ts";
import { ScatterPlot, type PlotAxis } from "./ScatterPlot.tsx";
import { axisScale, type PixelRect, type PlotSize } from "./scales.ts";
import {
  countSelection,
  filtersForSelection,
  selectRect,
  type Selection,
  type SelectionCount,
} from "./selection.ts";
import { useBestFits } from "./useBestFits.ts";
import { warmUpAfterReads } from "./warmUp.ts";
import styles from "./ScatterView.module.css";

warmUpAfterReads();

// Goalkeepers, defenders, midfielders, attackers.
const groupColours: readonly (readonly [number, number, number])[] = [
  [224, 184, 74],
  [90, 169, 255],
  [10, 255, 111],
  [255, 107, 107],
];

function formatter(measure: Measure, currency: string): (value: number) => string {
  if (measure.log) return (value) => formatMoney(value, currency);
  if (measure.key === "bestFit") return (value) => `${value}%`;
  return (value) => String(value);
}

function AxisSelect(props: {
  label: string;
  value: MeasureKey;
  measures: readonly Measure[];
  onChange: (key: MeasureKey) => void;
}) {
  return (
    <label className={styles.axis}>
      <span>{props.label}</span>
      <select
        className={styles.select}
        value={props.value}
        onChange={(event) => props.onChange(event.target.value as MeasureKey)}
      >
        {props.measures.map((measure) => (
          <option key={measure.key} value={measure.key}>
            {measure.label}
          </option>
        ))}
      </select>
    </label>
  );
}

const plural = (n: number) => `${n} player${n === 1 ? "" : "s"}`;

// The selection under the plot, and why filtering to it would keep other players than those.
function selectionText(count: SelectionCount, x: Measure, y: Measure): string {
  const inside = `${plural(count.inside)} in the selection`;
  const bounded = [x, y].filter((measure) => measure.target !== null);
  if (bounded.length === 0) return `${inside} — neither axis has a filter range`;
  if (count.kept === count.inside) return inside;
  const why =
    bounded.length === 1
      ? `${(x.target === null ? x : y).label} has no filter range`
      : "players without a value pass a range";
  return `${inside} — the filter keeps ${count.kept}, as ${why}`;
}

export function ScatterView() {
  // The filter panel's counter answers a filter at once; the points follow in the next render.
  const players = useDeferredValue(useAppStore(visiblePlayers));
  const mode = useAppStore((state) => state.mode);
  const source = useAppStore((state) => state.source);
  const provider = useAppStore(roleFits);
  const filters = useAppStore((state) => state.filters);
  const setFilters = useAppStore((state) => state.setFilters);
  const open = useOpenProfile();
  const [collapsed, setCollapsed] = useState(false);
  const [chosen, setChosen] = useState<Partial<Axes>>({});
  const [shown, setShown] = useState<readonly boolean[]>(() => positionGroups.map(() => true));

  const axes = axesInMode(chosen, mode);
  const measures = useMemo(() => availableMeasures(mode), [mode]);
  const xMeasure = measureOf(axes.x);
  const yMeasure = measureOf(axes.y);
  const fits = useBestFits(players, provider, axes.x === "bestFit" || axes.y === "bestFit");
  const knowledge = useMemo(() => knowledgeLookup(source.reader), [source.reader]);
  const bestFit = fits.column;
  const xValues = useMemo(
    () => measureColumn(axes.x, players, { mode, knowledge, bestFit }),
    [axes.x, players, mode, knowledge, bestFit],
  );
  const yValues = useMemo(
    () => measureColumn(axes.y, players, { mode, knowledge, bestFit }),
    [axes.y, players, mode, knowledge, bestFit],
  );
  const { groups, uids } = useMemo(() => groupColumn(players), [players]);

  const plotted = useMemo(() => {
    const xScale = axisScale(xValues, xMeasure);
    const yScale = axisScale(yValues, yMeasure);
    if (!xScale || !yScale) return null;
    const x: PlotAxis = {
      measure: xMeasure,
      scale: xScale,
      format: formatter(xMeasure, source.currency),
    };
    const y: PlotAxis = {
      measure: yMeasure,
      scale: yScale,
      format: formatter(yMeasure, source.currency),
    };
    const sets = groupPoints(
      { values: xValues, measure: xMeasure, scale: xScale },
      { values: yValues, measure: yMeasure, scale: yScale },
      groups,
      uids,
      positionGroups.length,
    );
    return { x, y, sets, count: sets.reduce((sum, set) => sum + set.rows.length, 0) };
  }, [xValues, yValues, xMeasure, yMeasure, groups, uids, source.currency]);

  // A selection belongs to the points it was drawn over: new points, no selection.
  const [drawn, setDrawn] = useState<{ on: unknown; selection: Selection } | null>(null);
  const selection = drawn !== null && drawn.on === plotted ? drawn.selection : null;
  const counted = useMemo(
    () =>
      selection &&
      countSelection({ x: xValues, y: yValues }, selection, {
        x: xMeasure.target !== null,
        y: yMeasure.target !== null,
      }),
    [selection, xValues, yValues, xMeasure, yMeasure],
  );

  useEffect(() => {
    if (selection === null) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") setDrawn(null);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [selection]);

  const onSelect = (rect: PixelRect, size: PlotSize) => {
    if (!plotted) return;
    const scales = { x: plotted.x.scale, y: plotted.y.scale };
    setDrawn({
      on: plotted,
      selection: selectRect(rect, size, scales, { x: xMeasure, y: yMeasure }),
    });
  };

  const describe = (row: number): string[] => {
    const player = players[row]!;
    return [
      player.name,
      `Age ${player.age} · ${playerBestPosition(player)}`,
      `${xMeasure.label}: ${plotted!.x.format(xValues[row]!)}`,
      `${yMeasure.label}: ${plotted!.y.format(yValues[row]!)}`,
    ];
  };

  const filterable = xMeasure.target !== null || yMeasure.target !== null;
  const applySelection = () => {
    if (!selection) return;
    setFilters(
      filtersForSelection(filters, [
        { measure: xMeasure, bounds: selection.x },
        { measure: yMeasure, bounds: selection.y },
      ]),
    );
    setDrawn(null);
  };

  // The same element from render to render: the panel renders again only when it is toggled.
  const panel = useMemo(
    () => <FilterPanel collapsed={collapsed} onToggleCollapsed={() => setCollapsed((c) => !c)} />,
    [collapsed],
  );

  let body;
  if (players.length === 0) {
    body = (
      <p className={styles.note} role="status">
        No player matches the filters and the search.
      </p>
    );
  } else if (fits.column === null && (axes.x === "bestFit" || axes.y === "bestFit")) {
    body = (
      <p className={styles.note} role="status">
        Rating {plural(players.length)} for their best role…
        {fits.done === null ? "" : ` ${Math.floor(fits.done * 100)}%`}
      </p>
    );
  } else if (plotted === null) {
    body = (
      <p className={styles.note} role="status">
        No visible player has a value for {[xMeasure, yMeasure].map((m) => m.label).join(" and ")}.
      </p>
    );
  } else {
    body = (
      <ScatterPlot
        sets={plotted.sets}
        shown={shown}
        colours={groupColours}
        x={plotted.x}
        y={plotted.y}
        label={`Scatter of ${plural(plotted.count)}`}
        selected={selection?.shown ?? null}
        onSelect={onSelect}
        onClear={() => setDrawn(null)}
        onPick={(row) => open(players[row]!.uid)}
        describe={describe}
      />
    );
  }

  return (
    <div className={styles.layout}>
      {panel}
      <section className={styles.card} aria-label="Scatter">
        <div className={styles.tools}>
          <AxisSelect
            label="X axis"
            value={axes.x}
            measures={measures}
            onChange={(x) => setChosen({ ...axes, x })}
          />
          <AxisSelect
            label="Y axis"
            value={axes.y}
            measures={measures}
            onChange={(y) => setChosen({ ...axes, y })}
          />
          <div className={styles.legend} role="group" aria-label="Position groups">
            {positionGroups.map((group, g) => (
              <button
                key={group}
                type="button"
                className={styles.toggle}
                aria-pressed={shown[g]}
                aria-label={group}
                title={
                  shown[g] ? `Hide the ${group.toLowerCase()}` : `Show the ${group.toLowerCase()}`
                }
                onClick={() => setShown(shown.map((on, i) => (i === g ? !on : on)))}
              >
                <span
                  className={styles.swatch}
                  style={{ background: `rgb(${groupColours[g]!.join(", ")})` }}
                  aria-hidden="true"
                />
                {group}
              </button>
            ))}
          </div>
        </div>
        <div className={styles.stage}>{body}</div>
        <div className={styles.footer}>
          <span className={styles.caption} aria-live="polite">
            {counted
              ? selectionText(counted, xMeasure, yMeasure)
              : "Drag a rectangle over the points to select players; click a point to open his profile."}
          </span>
          <button
            type="button"
            className={styles.apply}
            disabled={selection === null || !filterable}
            onClick={applySelection}
          >
            Filter to selection
          </button>
        </div>
      </section>
    </div>
  );
}
