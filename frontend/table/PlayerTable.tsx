// The player list: every visible player sorted by the chosen column, drawn a screenful at a
// time so that tens of thousands of rows scroll smoothly, next to the filter panel.
import { useEffect, useMemo, useState, type KeyboardEvent } from "react";
import type { Player } from "../data/player.ts";
import { shownColumns, sortedPlayers, visiblePlayers } from "../state/store.ts";
import { BestXiPanel } from "./BestXiPanel.tsx";
import { FilterPanel } from "../filters/FilterPanel.tsx";
import type { ColumnDef } from "../data/columns.ts";
import { bandColour } from "../data/display.ts";
import type { ColumnKey } from "../data/playerColumns.ts";
import { RowTools, TableTools } from "./TableTools.tsx";
import styles from "./PlayerTable.module.css";
import { headerText, type TableSort } from "../data/tableSort.ts";
import { useAppStore } from "../state/useAppStore.ts";
import { rowHeight, useVirtualRows } from "../common/useVirtualRows.ts";

const columnWidths: Record<ColumnKey, string | undefined> = {
  name: undefined,
  age: "44px",
  positions: "108px",
  foot: "48px",
  value: "72px",
  wage: "76px",
  contract: "92px",
  best: "124px",
  status: "76px",
};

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

// A column whose every visible cell is empty or "—" (Wage, Contract and Status of a live read) gives
// its room to the names: only its header needs showing.
const blankWidths: Partial<Record<ColumnKey, string>> = {
  wage: "58px",
  contract: "80px",
  status: "64px",
};

const blankCell = (text: string) => text === "—" || text === "";

// The columns of `columns` whose every cell among `players` is empty or "—".
function blankColumns(columns: readonly ColumnDef[], players: readonly Player[]): Set<string> {
  const blank = new Set<string>();
  if (players.length === 0) return blank;
  for (const column of columns) {
    if (column.key in blankWidths && players.every((player) => blankCell(column.cell(player)))) {
      blank.add(column.key);
    }
  }
  return blank;
}

// Added columns hold numbers up to four digits; the two tool columns a tick and a star.
const addedWidth = 72;
const toolWidth = 30;

function widthOf(column: ColumnDef, blank: ReadonlySet<string>): string | undefined {
  if (blank.has(column.key)) return blankWidths[column.key as ColumnKey];
  return column.key in columnWidths ? columnWidths[column.key as ColumnKey] : `${addedWidth}px`;
}

// Past the nine defaults the table grows wider than the card and scrolls sideways.
function tableWidth(columns: readonly ColumnDef[]): string | undefined {
  const added = columns.filter((column) => !(column.key in columnWidths)).length;
  return added === 0 ? undefined : `${860 + added * addedWidth}px`;
}

function ColumnWidths({
  columns,
  blank,
}: {
  columns: readonly ColumnDef[];
  blank: ReadonlySet<string>;
}) {
  return (
    <colgroup>
      <col style={{ width: toolWidth }} />
      <col style={{ width: toolWidth }} />
      {columns.map((column) => (
        <col key={column.key} style={{ width: widthOf(column, blank) }} />
      ))}
    </colgroup>
  );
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

interface HeaderRowProps {
  columns: readonly ColumnDef[];
  blank: ReadonlySet<string>;
  sort: TableSort;
  onSort: (key: string) => void;
}

function HeaderRow({ columns, blank, sort, onSort }: HeaderRowProps) {
  return (
    <table className={styles.headTable} style={{ width: tableWidth(columns) }} aria-hidden="true">
      <ColumnWidths columns={columns} blank={blank} />
      <thead className={styles.head}>
        <tr>
          <th />
          <th />
          {columns.map((column) => (
            <th
              key={column.key}
              className={[
                column.numeric ? styles.numeric : "",
                blank.has(column.key) ? styles.blank : "",
              ].join(" ")}
              title={column.label}
            >
              {column.sortable ? (
                <button
                  type="button"
                  className={`${styles.sortButton} ${column.key === sort.key ? styles.sorted : ""}`}
                  onClick={() => onSort(column.key)}
                >
                  {headerText(column.label, column.key, sort)}
                </button>
              ) : (
                column.label
              )}
            </th>
          ))}
        </tr>
      </thead>
    </table>
  );
}

export function PlayerTable() {
  const visible = useAppStore(visiblePlayers);
  const select = useAppStore((state) => state.select);
  const setView = useAppStore((state) => state.setView);

  const sort = useAppStore((state) => state.tableSort);
  const sortTable = useAppStore((state) => state.sortTable);
  const resetTableSort = useAppStore((state) => state.resetTableSort);
  const [collapsed, setCollapsed] = useState(false);
  const [bestXiOpen, setBestXiOpen] = useState(false);
  const columns = useAppStore(shownColumns);
  const sorted = useAppStore(sortedPlayers);
  const blank = useMemo(() => blankColumns(columns, sorted), [columns, sorted]);
  // Each showing of the table starts from its own default order.
  useEffect(() => resetTableSort, [resetTableSort]);

  const {
    viewport: list,
    onScroll,
    start,
    end,
    totalHeight,
  } = useVirtualRows<HTMLDivElement>(sorted.length);
  const rows = sorted.slice(start, end);

  const open = (player: Player) => {
    select(player.uid);
    setView("player");
  };
  const onRowKey = (event: KeyboardEvent, player: Player) => {
    if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      open(player);
    }
  };

  return (
    <div className={styles.layout}>
      <FilterPanel collapsed={collapsed} onToggleCollapsed={() => setCollapsed((c) => !c)} />
      <section className={styles.card} aria-label="Players">
        <Summary onBestXi={() => setBestXiOpen(true)} />
        <div className={styles.sideways}>
          <div className={styles.wide} style={{ width: tableWidth(columns) }}>
            <HeaderRow columns={columns} blank={blank} sort={sort} onSort={sortTable} />
            <div
              ref={list}
              className={styles.list}
              role="region"
              aria-label="player list"
              onScroll={onScroll}
            >
              <div className={styles.spacer} style={{ height: totalHeight }}>
                <table
                  className={styles.rows}
                  style={{ top: start * rowHeight, width: tableWidth(columns) }}
                >
                  <ColumnWidths columns={columns} blank={blank} />
                  <tbody>
                    {rows.map((player) => (
                      <tr
                        key={player.uid}
                        className={styles.row}
                        role="button"
                        tabIndex={0}
                        aria-label={`Open dossier for ${player.name}`}
                        onClick={() => open(player)}
                        onKeyDown={(event) => onRowKey(event, player)}
                      >
                        <RowTools player={player} />
                        {columns.map((column) => (
                          <td
                            key={column.key}
                            className={[
                              column.numeric ? styles.numeric : "",
                              column.key === "name" ? styles.name : "",
                              column.key === "foot" || column.key === "status" ? styles.muted : "",
                              blank.has(column.key) ? styles.blank : "",
                            ].join(" ")}
                            // Names and positions cut short show whole on hover.
                            title={
                              column.key === "name" || column.key === "positions"
                                ? column.cell(player)
                                : undefined
                            }
                            style={bandStyle(column, player)}
                          >
                            {column.cell(player)}
                          </td>
                        ))}
                      </tr>
                    ))}
                  </tbody>
                </table>
              </div>
              {sorted.length === 0 && <p className={styles.empty}>No players match the filters.</p>}
            </div>
          </div>
        </div>
      </section>
      {bestXiOpen && <BestXiPanel players={visible} onClose={() => setBestXiOpen(false)} />}
    </div>
  );
}
