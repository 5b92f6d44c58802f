// The player list: every visible player sorted by the chosen column, drawn a screenful at a
// time so that tens of thousands of rows scroll smoothly, next to the filter panel.
import { useEffect, useMemo, useState } from "react";
import type { Player } from "../data/player.ts";
import { shownColumns, sortedPlayers, visiblePlayers } from "../state/store.ts";
import { BestXiPanel } from "./BestXiPanel.tsx";
import { FilterPanel } from "../filters/FilterPanel.tsx";
import type { ColumnDef } from "../data/columns.ts";
import { bandColour } from "../data/display.ts";
import type { ColumnKey } from "../data/playerColumns.ts";
import { RowTools, TableTools } from "./TableTools.tsx";
import styles from "./PlayerTable.module.css";
import { useAppStore } from "../state/useAppStore.ts";
import { GridRow, stuckCell, VirtualGrid, type GridLayout } from "../common/VirtualGrid.tsx";

// Added columns draw their values in the value band's colour.
function bandStyle(column: ColumnDef, player: Player) {
  const band = column.band?.(player);
  return band ? { color: bandColour[band] } : undefined;
}

export function averageAge(players: readonly Player[]): string {
  if (players.length === 0) return "0";
  let sum = 0;
  for (const player of players) sum += player.age;
  return (Math.round((sum / players.length) * 10) / 10).toFixed(1);
}

// Fixed widths of the defaults; Name takes what is left, never less than nameWidth.
const columnWidths: Record<Exclude<ColumnKey, "name">, number> = {
  age: 44,
  positions: 108,
  foot: 48,
  value: 72,
  wage: 76,
  contract: 92,
  best: 124,
  status: 76,
};
const nameWidth = 180;

// A column whose every visible cell is empty or "—" (Wage, Contract and Status of a live read) gives
// its room to the names: only its header needs showing.
const blankWidths: Partial<Record<ColumnKey, number>> = {
  wage: 58,
  contract: 80,
  status: 64,
};

const blankCell = (text: string) => text === "—" || text === "";

// The players of the whole list whose cell in the column is not blank, found once per list and
// column: a keystroke or a sort then only asks whether any of them is shown.
const filledCells = new WeakMap<ColumnDef, { all: readonly Player[]; filled: Set<Player> }>();
function filledIn(column: ColumnDef, all: readonly Player[]): Set<Player> {
  let entry = filledCells.get(column);
  if (entry?.all !== all) {
    const filled = new Set<Player>();
    for (const player of all) if (!blankCell(column.cell(player))) filled.add(player);
    entry = { all, filled };
    filledCells.set(column, entry);
  }
  return entry.filled;
}

// The columns of `columns` whose every cell among `players` (some of `all`) is empty or "—".
function blankColumns(
  columns: readonly ColumnDef[],
  players: readonly Player[],
  all: readonly Player[],
): Set<string> {
  const blank = new Set<string>();
  if (players.length === 0) return blank;
  for (const column of columns) {
    if (!(column.key in blankWidths)) continue;
    const filled = filledIn(column, all);
    if (filled.size === 0 || !players.some((player) => filled.has(player))) blank.add(column.key);
  }
  return blank;
}

// Added columns hold numbers up to five digits under a short header; the two tool columns a tick
// and a star.
const addedWidth = 60;
const toolWidth = 30;

function widthOf(column: ColumnDef, blank: ReadonlySet<string>): number {
  const key = column.key as Exclude<ColumnKey, "name">;
  if (blank.has(key)) return blankWidths[key]!;
  return columnWidths[key] ?? addedWidth;
}

// Name after the two tool columns, as wide as the room allows; past the room the list scrolls
// sideways while the tools and Name stay at the left edge.
function gridLayout(columns: readonly ColumnDef[], blank: ReadonlySet<string>): GridLayout {
  const widths = columns.map((column) =>
    column.key === "name" ? `minmax(${nameWidth}px, 1fr)` : `${widthOf(column, blank)}px`,
  );
  const fixed = columns.reduce(
    (sum, column) => sum + (column.key === "name" ? nameWidth : widthOf(column, blank)),
    0,
  );
  return {
    columns: [`${toolWidth}px`, `${toolWidth}px`, ...widths].join(" "),
    minWidth: 2 * toolWidth + fixed,
    stuck: stuckLefts,
  };
}

const stuckLefts = [0, toolWidth, 2 * toolWidth];
const toolCells = [stuckCell(0), stuckCell(toolWidth)];
const nameCell = stuckCell(2 * toolWidth);

function cellClass(column: ColumnDef, blank: ReadonlySet<string>): string {
  return [
    column.numeric ? styles.numeric : "",
    column.key === "name" ? styles.name : "",
    column.key === "foot" || column.key === "status" ? styles.muted : "",
    blank.has(column.key) ? styles.blank : "",
  ].join(" ");
}

function Summary({ onBestXi }: { onBestXi: () => void }) {
  const players = useAppStore((state) => state.source.players);
  const average = useMemo(() => averageAge(players), [players]);
  return (
    <div className={styles.summary}>
      <span className={styles.count}>{players.length} players</span>
      <span className={styles.average}>Avg age {average}</span>
      <button type="button" className={styles.summaryAction} onClick={onBestXi}>
        Best XI
      </button>
      <TableTools />
    </div>
  );
}

export function PlayerTable() {
  const visible = useAppStore(visiblePlayers);
  const open = useAppStore((state) => state.openProfile);
  const sort = useAppStore((state) => state.tableSort);
  const sortTable = useAppStore((state) => state.sortTable);
  const resetTableSort = useAppStore((state) => state.resetTableSort);
  const [collapsed, setCollapsed] = useState(false);
  const [bestXiOpen, setBestXiOpen] = useState(false);
  const columns = useAppStore(shownColumns);
  const sorted = useAppStore(sortedPlayers);
  const all = useAppStore((state) => state.source.players);
  // Which columns are blank does not depend on the order: a sort click keeps the answer.
  const blank = useMemo(() => blankColumns(columns, visible, all), [columns, visible, all]);
  // Each showing of the table starts from its own default order.
  useEffect(() => resetTableSort, [resetTableSort]);

  const gridColumns = useMemo(
    () =>
      columns.map((column) => ({
        key: column.key,
        label: column.label,
        short: column.short,
        sortable: column.sortable,
        className: cellClass(column, blank),
      })),
    [columns, blank],
  );
  const layout = useMemo(() => gridLayout(columns, blank), [columns, blank]);

  return (
    <div className={styles.layout}>
      <FilterPanel collapsed={collapsed} onToggleCollapsed={() => setCollapsed((c) => !c)} />
      <section className={styles.card} aria-label="Players">
        <Summary onBestXi={() => setBestXiOpen(true)} />
        <VirtualGrid
          label="player list"
          className={styles.grid}
          rows={sorted}
          columns={gridColumns}
          sort={sort}
          onSort={sortTable}
          leading={["", ""]}
          layout={layout}
          row={(player, index) => (
            <GridRow
              key={player.uid}
              index={index}
              uid={player.uid}
              onOpen={open}
              label={`Open dossier for ${player.name}`}
            >
              <RowTools player={player} cells={toolCells} />
              {columns.map((column) => (
                <span
                  key={column.key}
                  role="cell"
                  className={
                    column.key === "name"
                      ? `${cellClass(column, blank)} ${nameCell.className}`
                      : cellClass(column, blank)
                  }
                  style={column.key === "name" ? nameCell.style : bandStyle(column, player)}
                  // Names and positions cut short show whole on hover.
                  title={
                    column.key === "name" || column.key === "positions"
                      ? column.cell(player)
                      : undefined
                  }
                >
                  {column.cell(player)}
                </span>
              ))}
            </GridRow>
          )}
        >
          {sorted.length === 0 && <p className={styles.empty}>No players match the filters.</p>}
        </VirtualGrid>
      </section>
      {bestXiOpen && <BestXiPanel players={visible} onClose={() => setBestXiOpen(false)} />}
    </div>
  );
}
