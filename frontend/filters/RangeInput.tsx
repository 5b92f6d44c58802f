// A "min – max" pair of number inputs for one range filter.
import type { Range } from "../data/filters.ts";
import styles from "./RangeInput.module.css";
import { boundFromInput } from "./filterEdits.ts";

export interface RangeField {
  label: string;
  lowest: number;
  highest: number;
  step: number;
}

export interface RangeInputProps {
  field: RangeField;
  range: Range;
  disabled?: boolean;
  onChange?: (side: "min" | "max", bound: number | undefined) => void;
}

export function RangeInput({ field, range, disabled, onChange }: RangeInputProps) {
  const { label, lowest, highest, step } = field;
  return (
    <div className={styles.range}>
      <input
        className={styles.number}
        type="number"
        aria-label={`${label} minimum`}
        placeholder={String(lowest)}
        min={lowest}
        max={range.max ?? highest}
        step={step}
        value={range.min ?? ""}
        disabled={disabled}
        onChange={(event) => onChange?.("min", boundFromInput(event.target.value))}
      />
      <span className={styles.dash} aria-hidden="true">
        –
      </span>
      <input
        className={styles.number}
        type="number"
        aria-label={`${label} maximum`}
        placeholder={String(highest)}
        min={range.min ?? lowest}
        max={highest}
        step={step}
        value={range.max ?? ""}
        disabled={disabled}
        onChange={(event) => onChange?.("max", boundFromInput(event.target.value))}
      />
    </div>
  );
}
