// A long list as a grid: a head of sort buttons marked ▲ or ▼, and rows drawn a screenful at a
// time. The player table, the scout board and the Progress list are drawn with it, so all three
// answer the keyboard alike: the list is one Tab stop (the row last visited), ↑/↓ move a row,
// Page Up/Down a screenful, Home/End go to the first and last row, Enter, Space or a click opens
// a row, and ←/→ step through the controls inside a row.
import {
  createContext,
  useContext,
  useLayoutEffect,
  useRef,
  useState,
  type CSSProperties,
  type KeyboardEvent,
  type ReactNode,
  type UIEvent,
} from "react";
import type { TableSort } from "../data/tableSort.ts";
import { rowHeight, useVirtualRows } from "./useVirtualRows.ts";
import styles from "./VirtualGrid.module.css";

export interface GridColumn<Key extends string> {
  key: Key;
  // The full name: the header's accessible name and tooltip.
  label: string;
  // What the header shows when the full name is too long for the column.
  short?: string;
  // A column without sorting shows its name as plain text.
  sortable?: boolean;
  className?: string;
}

// Where the rows' columns come from: the screen's own CSS, or a template the grid applies. A
// template whose columns are wider than the list scrolls sideways.
export interface GridLayout {
  columns: string;
  minWidth: number;
  // The left edges of the first cells of every row, which stay in place when it scrolls sideways.
  stuck?: readonly number[];
}

// A cell kept at `left` while its row scrolls sideways.
export function stuckCell(left: number): { className: string; style: CSSProperties } {
  return { className: styles.sticky!, style: { left } };
}

export interface VirtualGridProps<Key extends string, Row> {
  label: string;
  className?: string;
  rows: readonly Row[];
  columns: readonly GridColumn<Key>[];
  sort: TableSort<Key>;
  onSort: (key: Key) => void;
  // Plain headers before and after the sortable ones.
  leading?: string | readonly string[];
  trailing?: string;
  layout?: GridLayout;
  row: (row: Row, index: number) => ReactNode;
  children?: ReactNode;
}

function mark(sort: TableSort, key: string): string {
  if (sort.key !== key) return "";
  return sort.direction === "asc" ? " ▲" : " ▼";
}

// The row that takes the list's one Tab stop.
const TabStop = createContext(0);

const rowIndexOf = (element: Element | null): number | null => {
  const row = element?.closest<HTMLElement>("[role=row][data-index]");
  return row ? Number(row.dataset.index) : null;
};

const asList = (labels: string | readonly string[] | undefined): readonly string[] =>
  labels === undefined ? [] : typeof labels === "string" ? [labels] : labels;

// The head cell at `place` in a row whose first cells stay in place.
function stuckAt(layout: GridLayout | undefined, place: number) {
  const left = layout?.stuck?.[place];
  return left === undefined ? { className: "", style: undefined } : stuckCell(left);
}

function PlainHead({ text, stuck }: { text: string; stuck: ReturnType<typeof stuckAt> }) {
  return (
    <span
      role="columnheader"
      className={`${styles.plainHead} ${stuck.className}`}
      style={stuck.style}
    >
      {text}
    </span>
  );
}

function HeadCell<Key extends string>(props: {
  column: GridColumn<Key>;
  sort: TableSort<Key>;
  onSort: (key: Key) => void;
  stuck: ReturnType<typeof stuckAt>;
}) {
  const { column, sort, onSort, stuck } = props;
  const current = sort.key === column.key;
  const shown = column.short ?? column.label;
  const named = shown === column.label ? {} : { "aria-label": column.label, title: column.label };
  return (
    <span
      role="columnheader"
      aria-sort={current ? (sort.direction === "asc" ? "ascending" : "descending") : undefined}
      className={[styles.headCell, column.className ?? "", stuck.className].join(" ")}
      style={stuck.style}
    >
      {column.sortable === false ? (
        <span className={styles.plainHead} {...named}>
          {shown}
        </span>
      ) : (
        <button
          type="button"
          className={current ? `${styles.sort} ${styles.sorted}` : styles.sort}
          onClick={() => onSort(column.key)}
          {...named}
        >
          {shown}
          {mark(sort, column.key)}
        </button>
      )}
    </span>
  );
}

export function VirtualGrid<Key extends string, Row>(props: VirtualGridProps<Key, Row>) {
  const { label, className, rows, columns, sort, onSort, leading, trailing, layout, row } = props;
  const { viewport, onScroll, start, end, totalHeight, scrollToIndex } =
    useVirtualRows<HTMLDivElement>(rows.length);
  const head = useRef<HTMLDivElement>(null);
  const before = asList(leading);
  const [visited, setVisited] = useState(0);
  const pendingFocus = useRef<number | null>(null);
  const last = rows.length - 1;

  // The visited row while it is drawn, else the first row drawn: the list always has a Tab stop.
  const tabStop = visited >= start && visited < end && visited <= last ? visited : start;

  useLayoutEffect(() => {
    const index = pendingFocus.current;
    if (index === null) return;
    const element = viewport.current?.querySelector<HTMLElement>(`[data-index="${index}"]`);
    if (!element) return;
    pendingFocus.current = null;
    element.focus({ preventScroll: true });
  });

  const moveTo = (index: number) => {
    const target = Math.max(0, Math.min(last, index));
    pendingFocus.current = target;
    setVisited(target);
    scrollToIndex(target);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const target = event.target as HTMLElement;
    const index = rowIndexOf(target);
    if (index === null || event.altKey || event.ctrlKey || event.metaKey) return;
    const screenful = Math.max(
      1,
      Math.floor((viewport.current?.clientHeight ?? 0) / rowHeight) - 1,
    );
    const moves: Record<string, number> = {
      ArrowDown: index + 1,
      ArrowUp: index - 1,
      PageDown: index + screenful,
      PageUp: index - screenful,
      Home: 0,
      End: last,
    };
    const next = moves[event.key];
    if (next !== undefined) {
      event.preventDefault();
      moveTo(next);
      return;
    }
    if (event.key !== "ArrowRight" && event.key !== "ArrowLeft") return;
    // Within a row: the row itself, then each of its controls.
    const rowElement = target.closest<HTMLElement>("[role=row]")!;
    const stops = [rowElement, ...rowElement.querySelectorAll<HTMLElement>("button, input, a")];
    const at = stops.indexOf(target);
    const step = stops[at + (event.key === "ArrowRight" ? 1 : -1)];
    if (at < 0 || !step) return;
    event.preventDefault();
    step.focus();
  };

  const scrolled = (event: UIEvent<HTMLDivElement>) => {
    onScroll(event);
    if (head.current) head.current.scrollLeft = event.currentTarget.scrollLeft;
  };

  const style = layout
    ? ({
        "--grid-columns": layout.columns,
        "--grid-min-width": `${layout.minWidth}px`,
      } as CSSProperties)
    : undefined;
  const tableClass = [styles.table, layout ? styles.laidOut : "", className ?? ""].join(" ");

  return (
    <div
      className={tableClass}
      style={style}
      role="table"
      aria-label={label}
      aria-rowcount={rows.length + 1}
    >
      <div ref={head} role="rowgroup" className={styles.head}>
        <div role="row" aria-rowindex={1} className={styles.headRow}>
          {before.map((text, i) => (
            <PlainHead key={i} text={text} stuck={stuckAt(layout, i)} />
          ))}
          {columns.map((column, i) => (
            <HeadCell
              key={column.key}
              column={column}
              sort={sort}
              onSort={onSort}
              stuck={stuckAt(layout, before.length + i)}
            />
          ))}
          {asList(trailing).map((text, i) => (
            <PlainHead key={i} text={text} stuck={stuckAt(undefined, 0)} />
          ))}
        </div>
      </div>
      <div
        ref={viewport}
        role="rowgroup"
        className={styles.body}
        onScroll={scrolled}
        onKeyDown={onKeyDown}
        onFocus={(event) => {
          const index = rowIndexOf(event.target);
          if (index !== null) setVisited(index);
        }}
      >
        <div className={styles.bodyInner} style={{ height: totalHeight }}>
          <TabStop.Provider value={tabStop}>
            {rows.slice(start, end).map((item, i) => row(item, start + i))}
          </TabStop.Provider>
        </div>
      </div>
      {props.children}
    </div>
  );
}

export interface GridRowProps {
  index: number;
  uid: number;
  onOpen: (uid: number) => void;
  selected?: boolean;
  title?: string;
  // The row's accessible name, where its cells alone do not say what opening it does.
  label?: string;
  children: ReactNode;
}

// One row of a grid: its place in the list, and Enter, Space or a click to open it. Its controls
// (a star, a tick) are reached with ←/→ from the row, so the row stays a single Tab stop.
export function GridRow({ index, uid, onOpen, selected, title, label, children }: GridRowProps) {
  const tabStop = useContext(TabStop);
  const element = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    for (const control of element.current?.querySelectorAll<HTMLElement>("button, input, a") ?? [])
      control.tabIndex = -1;
  });
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.target !== event.currentTarget) return;
    if (event.key !== "Enter" && event.key !== " ") return;
    event.preventDefault();
    onOpen(uid);
  };
  return (
    <div
      ref={element}
      role="row"
      tabIndex={index === tabStop ? 0 : -1}
      aria-rowindex={index + 2}
      aria-selected={selected}
      aria-label={label}
      data-uid={uid}
      data-index={index}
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
