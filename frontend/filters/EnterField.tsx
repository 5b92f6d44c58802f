// A one-line text field of the filter panel that acts on Enter (save a preset, go to the first
// matching attribute) without submitting anything.
import styles from "./controls.module.css";

export interface EnterFieldProps {
  label: string;
  value: string;
  onChange: (value: string) => void;
  onEnter: () => void;
}

export function EnterField({ label, value, onChange, onEnter }: EnterFieldProps) {
  return (
    <input
      className={styles.text}
      type="text"
      aria-label={label}
      placeholder={`${label}…`}
      value={value}
      onChange={(event) => onChange(event.target.value)}
      onKeyDown={(event) => {
        if (event.key !== "Enter") return;
        event.preventDefault();
        onEnter();
      }}
    />
  );
}
