// "Match at least [K] of N": how many of the bounded attributes a player must meet. Shown once
// two or more attributes have a bound; K = N is every one of them.
import { attributeMatchNeeded, boundedAttributes, type FilterState } from "../data/filters.ts";
import styles from "./AttributeMatch.module.css";

export interface AttributeMatchProps {
  filters: FilterState;
  onChange: (filters: FilterState) => void;
}

export function AttributeMatch({ filters, onChange }: AttributeMatchProps) {
  const n = boundedAttributes(filters).length;
  if (n < 2) return null;
  const k = attributeMatchNeeded(filters);
  const set = (value: number) => {
    if (!Number.isFinite(value)) return;
    const next = Math.min(n, Math.max(1, Math.round(value)));
    // K = N is stored as no count at all, so the state reads like one saved before counts existed.
    const rest = { ...filters };
    delete rest.attributeMatch;
    onChange(next >= n ? rest : { ...rest, attributeMatch: next });
  };
  return (
    <label className={styles.match}>
      Match at least{" "}
      <input
        type="number"
        className={styles.input}
        min={1}
        max={n}
        step={1}
        value={k}
        aria-label={`Match at least this many of ${n} bounded attributes`}
        onChange={(event) => set(event.currentTarget.valueAsNumber)}
      />{" "}
      of {n}
    </label>
  );
}
