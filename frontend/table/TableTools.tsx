// What the table adds to each table row (a comparison tick and the shortlist star) and above
// the table (the "Compare" button and the column picker).
import type { CSSProperties, KeyboardEvent, MouseEvent } from "react";
import type { Player } from "../data/player.ts";
import { compareLimits } from "../state/store.ts";
import { ColumnPicker } from "./ColumnPicker.tsx";
import { ShortlistStar } from "../common/ShortlistStar.tsx";
import styles from "./TableTools.module.css";
import { useAppStore } from "../state/useAppStore.ts";

// Clicks and keys on these controls belong to them, not to the row that opens the player.
// Arrow keys still reach the row's list, which moves between rows and controls with them.
const keep = (event: MouseEvent) => event.stopPropagation();
const keepKeys = (event: KeyboardEvent) => {
  if (event.key === "Enter" || event.key === " ") event.stopPropagation();
};

interface ToolCell {
  className: string;
  style: CSSProperties;
}

// The tick and the star, each in its cell; `cells` places the two cells in the row.
export function RowTools({ player, cells }: { player: Player; cells: readonly ToolCell[] }) {
  const ticked = useAppStore((s) => s.compareUids.includes(player.uid));
  const full = useAppStore((s) => s.compareUids.length >= compareLimits.most);
  const toggle = useAppStore((s) => s.toggleCompare);
  return (
    <>
      <span
        role="cell"
        className={`${styles.tool} ${cells[0]?.className ?? ""}`}
        style={cells[0]?.style}
        onClick={keep}
      >
        <input
          type="checkbox"
          className={styles.tick}
          aria-label={`Select ${player.name} for comparison`}
          title={full && !ticked ? "Four players are selected already" : "Select for comparison"}
          checked={ticked}
          disabled={full && !ticked}
          onChange={() => toggle(player.uid)}
          onKeyDown={keepKeys}
        />
      </span>
      <span
        role="cell"
        className={`${styles.tool} ${cells[1]?.className ?? ""}`}
        style={cells[1]?.style}
      >
        <ShortlistStar uid={player.uid} name={player.name} />
      </span>
    </>
  );
}

export function TableTools() {
  const ticked = useAppStore((s) => s.compareUids.length);
  const openCompare = useAppStore((s) => s.openCompare);
  const clear = useAppStore((s) => s.setCompare);
  const ready = ticked >= compareLimits.fewest;
  return (
    <div className={styles.tools}>
      {ticked > 0 && (
        <button type="button" className={styles.button} onClick={() => clear([])}>
          Clear selection
        </button>
      )}
      <button
        type="button"
        className={`${styles.button} ${ready ? styles.primary : ""}`}
        disabled={!ready}
        title={ready ? "Compare the selected players" : "Tick 2 to 4 players to compare them"}
        onClick={() => openCompare()}
      >
        Compare{ticked > 0 ? ` (${ticked})` : ""}
      </button>
      <ColumnPicker />
    </div>
  );
}
