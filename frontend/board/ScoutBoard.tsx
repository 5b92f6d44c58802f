// The value-for-money board: every player of the name search ranked by Value Score against the
// others, with a window that explains one score. Rows are scored once per change of players or
// search; the header only reorders them.
import { useCallback, useMemo, useState, type KeyboardEvent } from "react";
import {
  boardRows,
  completeShare,
  sortBoardRows,
  type BoardRow,
  type BoardSortKey,
} from "../analytics/board.ts";
import { formatMoney } from "../data/money.ts";
import { playerBestPosition } from "../data/positions.ts";
import { nextSort, type TableSort } from "../data/tableSort.ts";
import { ShortlistStar } from "../common/ShortlistStar.tsx";
import { roleFits } from "../state/store.ts";
import { useAppStore } from "../state/useAppStore.ts";
import { badgeToneStyle, scoreStyle, wholeScore } from "./boardStyle.ts";
import { ValueBreakdown } from "./ValueBreakdown.tsx";
import { rowHeight, useVirtualRows } from "../common/useVirtualRows.ts";
import styles from "./ScoutBoard.module.css";

const columns: { key: BoardSortKey; label: string; numeric?: boolean }[] = [
  { key: "name", label: "Name" },
  { key: "pos", label: "Pos" },
  { key: "age", label: "Age", numeric: true },
  { key: "value", label: "Value", numeric: true },
  { key: "wage", label: "Wage", numeric: true },
  { key: "contract", label: "Contract" },
  { key: "score", label: "Value Score", numeric: true },
  { key: "perCa", label: "£/CA pt", numeric: true },
];

function BoardRowView({
  row,
  index,
  currency,
  selected,
  onToggle,
}: {
  row: BoardRow;
  index: number;
  currency: string;
  selected: boolean;
  onToggle: (uid: number) => void;
}) {
  const { player, result } = row;
  const score = result.dataComplete ? result.score : null;
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== "Enter" && event.key !== " ") return;
    event.preventDefault();
    onToggle(player.uid);
  };
  return (
    <div
      role="row"
      tabIndex={0}
      aria-rowindex={index + 2}
      aria-selected={selected}
      data-uid={player.uid}
      className={selected ? `${styles.row} ${styles.selectedRow}` : styles.row}
      style={{ top: index * rowHeight }}
      onClick={() => onToggle(player.uid)}
      onKeyDown={onKeyDown}
    >
      <span role="cell" className={styles.nameCell}>
        {player.name}
      </span>
      <span role="cell" className={styles.muted}>
        {playerBestPosition(player)}
      </span>
      <span role="cell" className={styles.numeric}>
        {player.age}
      </span>
      <span role="cell" className={styles.numeric}>
        {formatMoney(player.value ?? null, currency)}
      </span>
      <span role="cell" className={styles.numeric}>
        {player.wage === null || player.wage === undefined
          ? "—"
          : `${formatMoney(player.wage, currency)}/w`}
      </span>
      <span role="cell">{player.contractExpiry || "—"}</span>
      <span role="cell" className={styles.numeric}>
        {score !== null ? (
          <span className={styles.score} style={{ color: scoreStyle(score).colour }}>
            {wholeScore(score)}
          </span>
        ) : (
          <span className={styles.pending}>data pending</span>
        )}
      </span>
      <span role="cell" className={`${styles.numeric} ${styles.small}`}>
        {row.perCaPoint === null ? "—" : formatMoney(Math.round(row.perCaPoint), currency)}
      </span>
      <span role="cell" className={styles.badges}>
        {row.badges.map((badge) => {
          const tone = badgeToneStyle(badge.tone);
          return (
            <span
              key={badge.id}
              className={styles.chip}
              title={badge.why}
              style={{ background: tone.background, color: tone.colour, borderColor: tone.border }}
            >
              {badge.label}
            </span>
          );
        })}
      </span>
      <span role="cell">
        <ShortlistStar uid={player.uid} name={player.name} />
      </span>
    </div>
  );
}

export function ScoutBoard() {
  const players = useAppStore((s) => s.source.players);
  const search = useAppStore((s) => s.search);
  const currency = useAppStore((s) => s.source.currency);
  const provider = useAppStore(roleFits);
  const [sort, setSort] = useState<TableSort<BoardSortKey>>({
    key: "score",
    direction: "desc",
  });
  const [selectedUid, setSelectedUid] = useState<number | null>(null);

  const rows = useMemo(() => boardRows(players, search, provider), [players, search, provider]);
  const sorted = useMemo(
    () => sortBoardRows(rows, sort.key, sort.direction),
    [rows, sort.key, sort.direction],
  );
  const complete = useMemo(() => rows.filter((row) => row.result.dataComplete).length, [rows]);
  const share = completeShare(rows);
  const selectedRow =
    selectedUid === null ? undefined : rows.find((row) => row.player.uid === selectedUid);

  const { viewport, onScroll, start, end, totalHeight } = useVirtualRows<HTMLDivElement>(
    sorted.length,
  );
  const toggle = useCallback(
    (uid: number) => setSelectedUid((current) => (current === uid ? null : uid)),
    [],
  );
  const focusRow = useCallback(
    (uid: number) => viewport.current?.querySelector<HTMLElement>(`[data-uid="${uid}"]`)?.focus(),
    [viewport],
  );

  const shownRows = [];
  for (let i = start; i < end; i++) {
    const row = sorted[i];
    if (!row) break;
    shownRows.push(
      <BoardRowView
        key={row.player.uid}
        row={row}
        index={i}
        currency={currency}
        selected={row.player.uid === selectedUid}
        onToggle={toggle}
      />,
    );
  }

  return (
    <div className={styles.board}>
      <p className={styles.notice}>
        <strong>Production pillar parked</strong> — Value Score uses ability + cost only
        (w_production = 0). Match stats, xG/xA, over/under-performance scatter, and Hidden Gem /
        Sell-High / Buy-Low badges need P3.M (stats RE spike).
        {share !== null && share < 100 && (
          <span className={styles.noticeNote}>
            {" "}
            {share}% of players have complete value/wage data.
          </span>
        )}
      </p>
      <div className={styles.panel}>
        <p className={styles.summary}>
          <strong className={styles.count}>{players.length} players</strong>
          <span>{complete} with value data</span>
          <small className={styles.formula}>
            Value Score = quality × age / capitalised cost (peer percentile)
          </small>
        </p>
        <div
          className={styles.table}
          role="table"
          aria-label="Scout board"
          aria-rowcount={sorted.length + 1}
        >
          <div role="rowgroup" className={styles.head}>
            <div role="row" aria-rowindex={1} className={styles.headRow}>
              {columns.map((column) => {
                const current = sort.key === column.key;
                return (
                  <span
                    key={column.key}
                    role="columnheader"
                    aria-sort={
                      current ? (sort.direction === "asc" ? "ascending" : "descending") : undefined
                    }
                    className={column.numeric ? styles.numeric : undefined}
                  >
                    <button
                      type="button"
                      className={current ? `${styles.sort} ${styles.sorted}` : styles.sort}
                      onClick={() => setSort((s) => nextSort(s, column.key, "desc"))}
                    >
                      {column.label}
                      {current && (sort.direction === "asc" ? " ▲" : " ▼")}
                    </button>
                  </span>
                );
              })}
              <span role="columnheader" className={styles.plainHead}>
                Badges
              </span>
            </div>
          </div>
          <div ref={viewport} role="rowgroup" className={styles.body} onScroll={onScroll}>
            <div className={styles.bodyInner} style={{ height: totalHeight }}>
              {shownRows}
            </div>
          </div>
        </div>
      </div>
      {selectedRow && (
        <ValueBreakdown
          row={selectedRow}
          currency={currency}
          onClose={() => setSelectedUid(null)}
          returnFocus={() => focusRow(selectedRow.player.uid)}
        />
      )}
    </div>
  );
}
