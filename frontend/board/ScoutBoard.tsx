// The value-for-money board: every player of the name search ranked by Value Score against the
// others, with a window that explains one score. Rows are scored once per change of players or
// search; the header only reorders them.
import { useCallback, useMemo, useRef, useState } from "react";
import {
  completeShare,
  sortBoardRows,
  type BoardRow,
  type BoardSortKey,
} from "../analytics/board.ts";
import { formatMoney } from "../data/money.ts";
import { playerBestPosition } from "../data/positions.ts";
import type { TableSort } from "../data/tableSort.ts";
import { ShortlistStar } from "../common/ShortlistStar.tsx";
import { boardRowsOf } from "../state/store.ts";
import { useAppStore } from "../state/useAppStore.ts";
import { badgeToneStyle, scoreStyle, wholeScore } from "./boardStyle.ts";
import { ValueBreakdown } from "./ValueBreakdown.tsx";
import { GridRow, VirtualGrid, type GridColumn } from "../common/VirtualGrid.tsx";
import { useGridSort } from "../common/useGridSort.ts";
import styles from "./ScoutBoard.module.css";

const columns: GridColumn<BoardSortKey>[] = [
  { key: "name", label: "Name" },
  { key: "pos", label: "Pos" },
  { key: "age", label: "Age", className: styles.numeric },
  { key: "value", label: "Value", className: styles.numeric },
  { key: "wage", label: "Wage", className: styles.numeric },
  { key: "contract", label: "Contract" },
  { key: "score", label: "Value Score", className: styles.numeric },
  { key: "perCa", label: "£/CA pt", className: styles.numeric },
];

const byScore: TableSort<BoardSortKey> = { key: "score", direction: "desc" };
const orderBoard = (rows: readonly BoardRow[], sort: TableSort<BoardSortKey>) =>
  sortBoardRows(rows, sort.key, sort.direction);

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
  return (
    <GridRow index={index} uid={player.uid} selected={selected} onOpen={onToggle}>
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
    </GridRow>
  );
}

export function ScoutBoard() {
  const players = useAppStore((s) => s.source.players);
  const currency = useAppStore((s) => s.source.currency);
  const [selectedUid, setSelectedUid] = useState<number | null>(null);

  // Prepared in the background when the players arrived (for an empty search).
  const rows = useAppStore(boardRowsOf);
  const grid = useGridSort(rows, byScore, orderBoard);
  const complete = useMemo(() => rows.filter((row) => row.result.dataComplete).length, [rows]);
  const share = completeShare(rows);
  const selectedRow =
    selectedUid === null ? undefined : rows.find((row) => row.player.uid === selectedUid);

  const panel = useRef<HTMLDivElement>(null);
  const toggle = useCallback(
    (uid: number) => setSelectedUid((current) => (current === uid ? null : uid)),
    [],
  );
  const focusRow = useCallback(
    (uid: number) => panel.current?.querySelector<HTMLElement>(`[data-uid="${uid}"]`)?.focus(),
    [],
  );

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
      <div ref={panel} className={styles.panel}>
        <p className={styles.summary}>
          <strong className={styles.count}>{players.length} players</strong>
          <span>{complete} with value data</span>
          <small className={styles.formula}>
            Value Score = quality × age / capitalised cost (peer percentile)
          </small>
        </p>
        <VirtualGrid
          label="Scout board"
          className={styles.table}
          columns={columns}
          {...grid}
          trailing="Badges"
          row={(row, index) => (
            <BoardRowView
              key={row.player.uid}
              row={row}
              index={index}
              currency={currency}
              selected={row.player.uid === selectedUid}
              onToggle={toggle}
            />
          )}
        />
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
