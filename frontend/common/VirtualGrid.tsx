// A long list as a grid: a head of sort buttons marked ▲ or ▼, and rows drawn a screenful at a
// time. Rows are focusable; Enter, Space or a click opens one. The scout board and the Progress
// list are drawn with it.
import type { KeyboardEvent, ReactNode } from "react";
import type { TableSort } from "../data/tableSort.ts";
import { rowHeight, useVirtualRows } from "./useVirtualRows.ts";
import styles from "./VirtualGrid.module.css";

export interface GridColumn<Key extends string> {
  key: Key;
  label: string;
  className?: string;
}

export interface VirtualGridProps<Key extends string, Row> {
  label: string;
  className?: string;
  rows: readonly Row[];
  columns: readonly GridColumn<Key>[];
  sort: TableSort<Key>;
  onSort: (key: Key) => void;
  // Plain headers before and after the sortable ones.
  leading?: string;
  trailing?: string;
  row: (row: Row, index: number) => ReactNode;
  children?: ReactNode;
}

function mark(sort: TableSort, key: string): string {
  if (sort.key !== key) return "";
  return sort.direction === "asc" ? " ▲" : " ▼";
}

export function VirtualGrid<Key extends string, Row>(props: VirtualGridProps<Key, Row>) {
  const { label, className, rows, columns, sort, onSort, leading, trailing, row, children } = props;
  const { viewport, onScroll, start, end, totalHeight } = useVirtualRows<HTMLDivElement>(
    rows.length,
  );
  return (
    <div
      className={className ? `${styles.table} ${className}` : styles.table}
      role="table"
      aria-label={label}
      aria-rowcount={rows.length + 1}
    >
      <div role="rowgroup" className={styles.head}>
        <div role="row" aria-rowindex={1} className={styles.headRow}>
          {leading !== undefined && (
            <span role="columnheader" className={styles.plainHead}>
              {leading}
            </span>
          )}
          {columns.map((column) => {
            const current = sort.key === column.key;
            return (
              <span
                key={column.key}
                role="columnheader"
                aria-sort={
                  current ? (sort.direction === "asc" ? "ascending" : "descending") : undefined
                }
                className={column.className}
              >
                <button
                  type="button"
                  className={current ? `${styles.sort} ${styles.sorted}` : styles.sort}
                  onClick={() => onSort(column.key)}
                >
                  {column.label}
                  {mark(sort, column.key)}
                </button>
              </span>
            );
          })}
          {trailing !== undefined && (
            <span role="columnheader" className={styles.plainHead}>
              {trailing}
            </span>
          )}
        </div>
      </div>
      <div ref={viewport} role="rowgroup" className={styles.body} onScroll={onScroll}>
        <div className={styles.bodyInner} style={{ height: totalHeight }}>
          {rows.slice(start, end).map((item, i) => row(item, start + i))}
        </div>
      </div>
      {children}
    </div>
  );
}

export interface GridRowProps {
  index: number;
  uid: number;
  onOpen: (uid: number) => void;
  selected?: boolean;
  title?: string;
  children: ReactNode;
}

// One row of a grid: its place in the list, and Enter, Space or a click to open it.
export function GridRow({ index, uid, onOpen, selected, title, children }: GridRowProps) {
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== "Enter" && event.key !== " ") return;
    event.preventDefault();
    onOpen(uid);
  };
  return (
    <div
      role="row"
      tabIndex={0}
      aria-rowindex={index + 2}
      aria-selected={selected}
      data-uid={uid}
      className={selected ? `${styles.row} ${styles.selectedRow}` : styles.row}
      style={{ top: index * rowHeight }}
      onClick={() => onOpen(uid)}
      onKeyDown={onKeyDown}
      title={title}
    >
      {children}
    </div>
  );
}
