// A chip that cycles off → include → exclude → off on click, Enter or Space.
import type { KeyboardEvent } from "react";
import type { TriState } from "../data/filters.ts";
import styles from "./TriStateChip.module.css";
import { triStatePrefix } from "./filterEdits.ts";

export interface TriStateChipProps {
  label: string;
  state: TriState;
  title: string;
  // Defaults to the chip's own text.
  ariaLabel?: string;
  // How many players the chip would match, shown after the label (not part of its name).
  count?: number;
  onCycle: () => void;
}

const stateClass: Record<TriState, string | undefined> = {
  off: undefined,
  include: styles.include,
  exclude: styles.exclude,
};

export function TriStateChip(props: TriStateChipProps) {
  const { label, state, title, ariaLabel, count, onCycle } = props;
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== "Enter" && event.key !== " ") return;
    // Without this the button would also click and cycle twice.
    event.preventDefault();
    onCycle();
  };
  return (
    <button
      type="button"
      className={`${styles.chip} ${stateClass[state] ?? ""}`}
      title={title}
      aria-label={ariaLabel}
      data-state={state}
      onClick={onCycle}
      onKeyDown={onKeyDown}
    >
      {triStatePrefix(state)}
      {label}
      {count !== undefined && <span className={styles.count}> · {count}</span>}
    </button>
  );
}
