// The player list: every visible player sorted by the chosen column, drawn a screenful at a
// time so that tens of thousands of rows scroll smoothly, next to the filter panel.
import { useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import type { Player } from "../data/player.ts";
import { sortPlayers } from "../data/sort.ts";
import { visiblePlayers } from "../data/store.ts";
import { FilterPanel } from "./FilterPanel.tsx";
import { playerColumns, type ColumnKey, type PlayerColumn } from "./playerColumns.ts";
import styles from "./PlayerTable.module.css";
import { headerText, initialSort, nextSort, type TableSort } from "./tableSort.ts";
import { useAppStore } from "./useAppStore.ts";
import { virtualRange } from "./virtualRange.ts";

export const rowHeight = 40;

const columnWidths: Record<ColumnKey, string | undefined> = {
  name: undefined,
  age: "52px",
  positions: "128px",
  foot: "52px",
  value: "78px",
  wage: "78px",
  contract: "100px",
  best: "136px",
  status: "80px",
};

export function averageAge(players: readonly Player[]): string {
  if (players.length === 0) return "0";
  let sum = 0;
  for (const player of players) sum += player.age;
  return (Math.round((sum / players.length) * 10) / 10).toFixed(1);
}

function ColumnWidths({ columns }: { columns: readonly PlayerColumn[] }) {
  return (
    <colgroup>
      {columns.map((column) => (
        <col key={column.key} style={{ width: columnWidths[column.key] }} />
      ))}
    </colgroup>
  );
}

function Summary() {
  const players = useAppStore((state) => state.players);
  const average = useMemo(() => averageAge(players), [players]);
  return (
    <div className={styles.summary}>
      <span className={styles.count}>{players.length} players</span>
      <span className={styles.average}>Avg age {average}</span>
    </div>
  );
}

interface HeaderRowProps {
  columns: readonly PlayerColumn[];
  sort: TableSort;
  onSort: (key: ColumnKey) => void;
}

function HeaderRow({ columns, sort, onSort }: HeaderRowProps) {
  return (
    <table className={styles.headTable} aria-hidden="true">
      <ColumnWidths columns={columns} />
      <thead className={styles.head}>
        <tr>
          {columns.map((column) => (
            <th key={column.key} className={column.numeric ? styles.numeric : undefined}>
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

// Scroll offset and viewport height of the list area, both 0 until it is laid out.
function useViewport(list: React.RefObject<HTMLDivElement | null>) {
  const [viewport, setViewport] = useState({ offset: 0, height: 0 });
  useLayoutEffect(() => {
    const element = list.current;
    if (!element) return;
    const read = () =>
      setViewport((old) =>
        old.offset === element.scrollTop && old.height === element.clientHeight
          ? old
          : { offset: element.scrollTop, height: element.clientHeight },
      );
    read();
    element.addEventListener("scroll", read, { passive: true });
    // Absent outside browsers (jsdom); the scroll listener still keeps the range right there.
    const observer =
      typeof ResizeObserver === "undefined"
        ? null
        : new ResizeObserver(() =>
            setViewport((old) =>
              old.height === element.clientHeight ? old : { ...old, height: element.clientHeight },
            ),
          );
    observer?.observe(element);
    return () => {
      element.removeEventListener("scroll", read);
      observer?.disconnect();
    };
  }, [list]);
  return viewport;
}

export function PlayerTable() {
  const currency = useAppStore((state) => state.currency);
  const visible = useAppStore(visiblePlayers);
  const select = useAppStore((state) => state.select);
  const setView = useAppStore((state) => state.setView);

  const [sort, setSort] = useState<TableSort>(initialSort);
  const [collapsed, setCollapsed] = useState(false);
  const columns = useMemo(() => playerColumns(currency), [currency]);
  const sorted = useMemo(() => {
    const column = columns.find((c) => c.key === sort.key) ?? columns[0]!;
    return sortPlayers(visible, column.sortVal, sort.direction);
  }, [visible, columns, sort]);

  const list = useRef<HTMLDivElement>(null);
  const viewport = useViewport(list);
  const range = virtualRange(viewport.offset, rowHeight, viewport.height, sorted.length);
  const rows = sorted.slice(range.startIndex, range.endIndex);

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
        <Summary />
        <HeaderRow
          columns={columns}
          sort={sort}
          onSort={(key) => setSort((current) => nextSort(current, key))}
        />
        <div ref={list} className={styles.list} role="region" aria-label="player list">
          <div className={styles.spacer} style={{ height: range.totalHeight }}>
            <table className={styles.rows} style={{ top: range.offsetTop }}>
              <ColumnWidths columns={columns} />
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
                    {columns.map((column) => (
                      <td
                        key={column.key}
                        className={[
                          column.numeric ? styles.numeric : "",
                          column.key === "name" ? styles.name : "",
                          column.key === "foot" || column.key === "status" ? styles.muted : "",
                        ].join(" ")}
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
      </section>
    </div>
  );
}
