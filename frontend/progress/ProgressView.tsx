// Who developed between two kept reads of one save: the reads to compare, then the risers and
// fallers, sortable by any change. A row opens the player's profile.
import { useEffect, useMemo, useState } from "react";
import {
  defaultPair,
  historyFailedText,
  progressRows,
  readLabel,
  signedChange,
  sortProgress,
  type HistoryDiff,
  type HistoryRead,
  type ProgressRow,
  type ProgressSort,
} from "../data/history.ts";
import { errorText } from "../data/errorText.ts";
import { formatMoney } from "../data/money.ts";
import type { TableSort } from "../data/tableSort.ts";
import { useAppStore } from "../state/useAppStore.ts";
import { GridRow, VirtualGrid } from "../common/VirtualGrid.tsx";
import { useGridSort } from "../common/useGridSort.ts";
import { useOpenProfile } from "../common/openProfile.ts";
import common from "../common/common.module.css";
import styles from "./ProgressView.module.css";

export const noHistoryText =
  "Progress needs two kept reads of the same save. Every read of the running game is kept on this computer; read again later in the save to see who developed.";

const columns: { key: ProgressSort; label: string }[] = [
  { key: "ca", label: "CA change" },
  { key: "pa", label: "PA change" },
  { key: "value", label: "Value change" },
  { key: "attribute", label: "Biggest attribute change" },
];

const byCa: TableSort<ProgressSort> = { key: "ca", direction: "desc" };
const orderProgress = (rows: readonly ProgressRow[], sort: TableSort<ProgressSort>) =>
  sortProgress(rows, sort.key, sort.direction === "desc");

type Load<T> =
  { state: "loading" } | { state: "failed"; text: string } | { state: "ready"; value: T };

function tone(change: number): string | undefined {
  return change > 0 ? styles.up : change < 0 ? styles.down : styles.still;
}

function ChangeCell({ before, after, money }: { before: number; after: number; money?: boolean }) {
  const show = (n: number) => (money ? formatMoney(n) : String(n));
  return (
    <span role="cell" className={styles.change}>
      <span className={styles.span}>
        {show(before)} → {show(after)}
      </span>
      <span className={`${styles.delta} ${tone(after - before)}`}>
        {money ? signedMoney(after - before) : signedChange(after - before)}
      </span>
    </span>
  );
}

function signedMoney(change: number): string {
  if (change === 0) return "±0";
  return `${change > 0 ? "+" : "−"}${formatMoney(Math.abs(change))}`;
}

function ProgressRowView({
  row,
  diffRow,
  index,
  onOpen,
}: {
  row: ProgressRow;
  diffRow: HistoryDiff["changed"][number];
  index: number;
  onOpen: (uid: number) => void;
}) {
  const attribute = row.biggestAttribute;
  return (
    <GridRow index={index} uid={row.uid} onOpen={onOpen} title="Open the player's profile">
      <span role="cell" className={styles.name}>
        {row.name ?? `Player ${row.uid}`}
      </span>
      <ChangeCell before={diffRow.ca.before} after={diffRow.ca.after} />
      <ChangeCell before={diffRow.pa.before} after={diffRow.pa.after} />
      <ChangeCell before={diffRow.value.before} after={diffRow.value.after} money />
      <span role="cell" className={styles.attribute}>
        {attribute === null ? (
          <span className={styles.still}>—</span>
        ) : (
          <>
            {attribute.name}{" "}
            <span className={`${styles.delta} ${tone(attribute.change)}`}>
              {signedChange(attribute.change)}
            </span>
            {Object.keys(diffRow.attributes).length > 1 && (
              <span className={styles.more}>
                {" "}
                and {Object.keys(diffRow.attributes).length - 1} more
              </span>
            )}
          </>
        )}
      </span>
    </GridRow>
  );
}

function ReadPicker({
  label,
  reads,
  value,
  onChange,
}: {
  label: string;
  reads: readonly HistoryRead[];
  value: number;
  onChange: (id: number) => void;
}) {
  return (
    <label className={styles.picker}>
      <span className={styles.pickerLabel}>{label}</span>
      <select
        className={common.control}
        value={value}
        onChange={(event) => onChange(Number(event.target.value))}
      >
        {reads.map((read) => (
          <option key={read.id} value={read.id}>
            {readLabel(read)}
          </option>
        ))}
      </select>
    </label>
  );
}

export function ProgressView() {
  // A read just finished is kept after its answer: the list is asked for again with each new read.
  const players = useAppStore((s) => s.source.players);
  const [reads, setReads] = useState<Load<HistoryRead[]>>({ state: "loading" });
  const [pair, setPair] = useState<{ from: number; to: number } | null>(null);
  // The answer for the pair it was asked for; a newer pair shows as loading until its own comes.
  const [answer, setAnswer] = useState<{
    from: number;
    to: number;
    load: Load<HistoryDiff>;
  } | null>(null);
  const listReads = useAppStore((s) => s.listReads);
  const diffReads = useAppStore((s) => s.diffReads);
  const [refreshes, setRefreshes] = useState(0);

  useEffect(() => {
    let current = true;
    const load = async () => {
      try {
        const list = await listReads();
        if (!current) return;
        setReads({ state: "ready", value: list });
        setPair((chosen) =>
          chosen && list.some((r) => r.id === chosen.from) && list.some((r) => r.id === chosen.to)
            ? chosen
            : defaultPair(list),
        );
      } catch (error) {
        if (current) setReads({ state: "failed", text: errorText(error, historyFailedText) });
      }
    };
    void load();
    return () => {
      current = false;
    };
  }, [players, refreshes, listReads]);

  useEffect(() => {
    if (pair === null) return;
    let current = true;
    const { from, to } = pair;
    diffReads(from, to).then(
      (value) => current && setAnswer({ from, to, load: { state: "ready", value } }),
      (error: unknown) =>
        current &&
        setAnswer({
          from,
          to,
          load: { state: "failed", text: errorText(error, historyFailedText) },
        }),
    );
    return () => {
      current = false;
    };
  }, [pair, diffReads]);
  const diff: Load<HistoryDiff> | null =
    pair === null
      ? null
      : answer && answer.from === pair.from && answer.to === pair.to
        ? answer.load
        : { state: "loading" };

  const changed = diff?.state === "ready" ? diff.value.changed : null;
  const byUid = useMemo(() => new Map((changed ?? []).map((p) => [p.uid, p])), [changed]);
  const rows = useMemo(() => (changed ? progressRows(changed) : []), [changed]);
  const grid = useGridSort(rows, byCa, orderProgress);
  const open = useOpenProfile();

  const list = reads.state === "ready" ? reads.value : [];
  const counts = diff?.state === "ready" ? diff.value.counts : null;

  return (
    <section className={styles.progress} aria-labelledby="progress-heading">
      <header className={styles.top}>
        <h2 id="progress-heading" className={styles.heading}>
          Progress
        </h2>
        {pair && (
          <div className={styles.pickers}>
            <ReadPicker
              label="From"
              reads={list}
              value={pair.from}
              onChange={(from) => setPair({ ...pair, from })}
            />
            <ReadPicker
              label="To"
              reads={list}
              value={pair.to}
              onChange={(to) => setPair({ ...pair, to })}
            />
          </div>
        )}
        <button type="button" className={styles.refresh} onClick={() => setRefreshes((n) => n + 1)}>
          Refresh
        </button>
      </header>

      {reads.state === "failed" && (
        <p className={styles.notice} role="alert">
          {reads.text}
        </p>
      )}
      {reads.state === "ready" && pair === null && (
        <p className={styles.notice} role="status">
          {noHistoryText}
        </p>
      )}
      {diff?.state === "failed" && (
        <p className={styles.notice} role="alert">
          {diff.text}
        </p>
      )}
      {pair && pair.from === pair.to && (
        <p className={styles.hint} role="status">
          Choose two different reads to see who changed.
        </p>
      )}

      {changed && (
        <div className={styles.panel}>
          <p className={styles.summary} role="status">
            <span className={styles.count}>
              {counts!.changed.toLocaleString("en-GB")} player{counts!.changed === 1 ? "" : "s"}{" "}
              changed
            </span>
            <span className={styles.muted}>
              {counts!.appeared.toLocaleString("en-GB")} appeared ·{" "}
              {counts!.left.toLocaleString("en-GB")} left
            </span>
            <small className={styles.tip}>Enter or a click opens a player’s profile</small>
          </p>
          <VirtualGrid
            label="Risers and fallers"
            className={styles.table}
            columns={columns}
            {...grid}
            leading="Player"
            row={(row, index) => (
              <ProgressRowView
                key={row.uid}
                row={row}
                diffRow={byUid.get(row.uid)!}
                index={index}
                onOpen={open}
              />
            )}
          >
            {grid.rows.length === 0 && (
              <p className={styles.hint}>Nobody changed between these two reads.</p>
            )}
          </VirtualGrid>
        </div>
      )}
    </section>
  );
}
