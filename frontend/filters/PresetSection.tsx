// Named presets: save the current filters under a name, apply or delete a saved one.
import { useLayoutEffect, useState } from "react";
import { abilitiesShown, abilityBoundNote, boundsAbilities } from "../data/filters.ts";
import { useAppStore } from "../state/useAppStore.ts";
import styles from "./PresetSection.module.css";
import { EnterField } from "./EnterField.tsx";

export function PresetSection() {
  const [name, setName] = useState("");
  const presets = useAppStore((s) => s.presets);
  const reloadPresets = useAppStore((s) => s.reloadPresets);
  const savePreset = useAppStore((s) => s.savePreset);
  const apply = useAppStore((s) => s.applyPreset);
  const remove = useAppStore((s) => s.deletePreset);
  const mode = useAppStore((s) => s.mode);
  const trimmed = name.trim();
  // The section shows the presets as storage holds them when it opens.
  useLayoutEffect(reloadPresets, [reloadPresets]);

  const save = () => {
    if (trimmed === "") return;
    savePreset(trimmed);
    setName("");
  };

  return (
    <>
      <div className={styles.presetForm}>
        <EnterField label="Preset name" value={name} onChange={setName} onEnter={save} />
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
                {!abilitiesShown(mode) && boundsAbilities(preset.filters) && (
                  <span className={styles.modeNote}>{abilityBoundNote}</span>
                )}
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
