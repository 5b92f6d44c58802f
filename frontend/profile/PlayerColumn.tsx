// The profile's narrow list of every player in the store, drawn a screenful at a time. The
// shown player is kept in view; arrow keys walk the list.
import { useEffect, useRef, type KeyboardEvent } from "react";
import type { Player } from "../data/player.ts";
import { rowHeight, useVirtualRows } from "../common/useVirtualRows.ts";
import styles from "./PlayerColumn.module.css";

export interface PlayerColumnProps {
  players: readonly Player[];
  shownIndex: number;
  onSelect: (uid: number) => void;
}

export function PlayerColumn({ players, shownIndex, onSelect }: PlayerColumnProps) {
  const { viewport, onScroll, start, end, totalHeight, scrollToIndex } =
    useVirtualRows<HTMLDivElement>(players.length);
  // Set when the keyboard moved the selection, so the new entry takes the focus once drawn.
  const focusAfterMove = useRef(false);

  useEffect(() => {
    scrollToIndex(shownIndex);
  }, [shownIndex, scrollToIndex]);

  useEffect(() => {
    if (!focusAfterMove.current) return;
    focusAfterMove.current = false;
    viewport.current
      ?.querySelector<HTMLButtonElement>(`[data-index="${shownIndex}"]`)
      ?.focus({ preventScroll: true });
  });

  const onKeyDown = (event: KeyboardEvent<HTMLButtonElement>, index: number) => {
    const moves: Record<string, number> = {
      ArrowDown: index + 1,
      ArrowUp: index - 1,
      Home: 0,
      End: players.length - 1,
      PageDown: index + 10,
      PageUp: index - 10,
    };
    const target = moves[event.key];
    if (target === undefined) return;
    event.preventDefault();
    const next = players[Math.min(players.length - 1, Math.max(0, target))];
    if (!next) return;
    focusAfterMove.current = true;
    onSelect(next.uid);
  };

  const entries = [];
  for (let i = start; i < end; i++) {
    const player = players[i];
    if (!player) break;
    const shown = i === shownIndex;
    entries.push(
      <button
        key={player.uid}
        type="button"
        data-index={i}
        className={shown ? `${styles.entry} ${styles.current}` : styles.entry}
        style={{ top: i * rowHeight }}
        aria-current={shown ? "true" : undefined}
        onClick={() => onSelect(player.uid)}
        onKeyDown={(event) => onKeyDown(event, i)}
      >
        {player.name}
      </button>,
    );
  }

  return (
    <nav className={styles.column} aria-label="Players">
      <div ref={viewport} className={styles.columnViewport} onScroll={onScroll}>
        <div className={styles.columnInner} style={{ height: totalHeight }}>
          {entries}
        </div>
      </div>
    </nav>
  );
}
