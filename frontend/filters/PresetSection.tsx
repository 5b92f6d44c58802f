// Named presets: save the current filters under a name, apply or delete a saved one.
import { useState } from "react";
import type { FilterState } from "../data/filters.ts";
import { deletePreset, loadPresets, savePreset, type FilterPreset } from "../data/presets.ts";
import styles from "./FilterPanel.module.css";

export interface PresetSectionProps {
  filters: FilterState;
  onApply: (filters: FilterState) => void;
}

export function PresetSection({ filters, onApply }: PresetSectionProps) {
  const [name, setName] = useState("");
  const [presets, setPresets] = useState<FilterPreset[]>(() => loadPresets());
  const trimmed = name.trim();

  const save = () => {
    if (trimmed === "") return;
    savePreset(trimmed, filters);
    setPresets(loadPresets());
    setName("");
  };
  // Read afresh, so a preset changed by another window applies as it now stands.
  const apply = (presetName: string) => {
    const preset = loadPresets().find((entry) => entry?.name === presetName);
    if (preset) onApply(preset.filters);
  };
  const remove = (presetName: string) => {
    deletePreset(presetName);
    setPresets(loadPresets());
  };

  return (
    <>
      <div className={styles.presetForm}>
        <input
          className={styles.text}
          type="text"
          aria-label="Preset name"
          placeholder="Preset name…"
          value={name}
          onChange={(event) => setName(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter") {
              event.preventDefault();
              save();
            }
          }}
        />
        <button
          type="button"
          className={styles.textButton}
          disabled={trimmed === ""}
          onClick={save}
        >
          Save
        </button>
      </div>
      {presets.length === 0 ? (
        <p className={styles.none}>No saved presets</p>
      ) : (
        <ul className={styles.presetList}>
          {presets.map((preset, i) => (
            <li key={`${preset.id}-${i}`} className={styles.preset}>
              <button
                type="button"
                className={styles.presetApply}
                title={`Apply: ${preset.name}`}
                aria-label={`Apply preset: ${preset.name}`}
                onClick={() => apply(preset.name)}
              >
                {preset.name}
              </button>
              <button
                type="button"
                className={styles.remove}
                aria-label={`Delete preset: ${preset.name}`}
                onClick={() => remove(preset.name)}
              >
                ×
              </button>
            </li>
          ))}
        </ul>
      )}
    </>
  );
}
