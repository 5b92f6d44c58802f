// The table header's column picker: tick columns to add them after the nine defaults, untick to
// take them away, or restore the defaults in one go. The list follows the mode: abilities and
// hidden attributes only where they are shown.
import { useEffect, useId, useRef, useState } from "react";
import {
  availableExtraColumns,
  extraColumnLabel,
  roleColumnKey,
  roleColumnLabel,
  type ExtraColumnKey,
} from "../data/columns.ts";
import {
  goalkeepingAttributes,
  mentalAttributes,
  physicalAttributes,
  technicalAttributes,
} from "../data/display.ts";
import { hiddenAttributeNames } from "../data/player.ts";
import { toggledEntry } from "../data/userData.ts";
import styles from "./ColumnPicker.module.css";
import { roleFits } from "../state/store.ts";
import { useAppStore } from "../state/useAppStore.ts";

const groups: { title: string; keys: readonly ExtraColumnKey[] }[] = [
  { title: "Ability", keys: ["ca", "pa"] },
  { title: "Profile", keys: ["height", "repWorld", "repHome", "repCurrent"] },
  { title: "Technical", keys: technicalAttributes },
  { title: "Mental", keys: mentalAttributes },
  { title: "Physical", keys: physicalAttributes },
  { title: "Goalkeeping", keys: goalkeepingAttributes },
  { title: "Hidden", keys: hiddenAttributeNames },
];

export function ColumnPicker() {
  const mode = useAppStore((s) => s.mode);
  const chosen = useAppStore((s) => s.tableColumns);
  const setColumns = useAppStore((s) => s.setTableColumns);
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  const panel = useRef<HTMLDivElement>(null);
  const panelId = useId();
  // Each of the user's roles offers a "Fit: {name}" column.
  const ownRoles = useAppStore(roleFits).userRoles;
  const roleLabels = new Map(ownRoles.map((r) => [roleColumnKey(r.id), roleColumnLabel(r.name)]));
  const label = (key: ExtraColumnKey) => roleLabels.get(key as never) ?? extraColumnLabel(key);

  const available = new Set<ExtraColumnKey>([...availableExtraColumns(mode), ...roleLabels.keys()]);
  const shown = [...groups, { title: "Your roles", keys: [...roleLabels.keys()] }]
    .map((group) => ({ ...group, keys: group.keys.filter((key) => available.has(key)) }))
    .filter((group) => group.keys.length > 0);
  const added = chosen.filter((key) => available.has(key)).length;

  useEffect(() => {
    if (!open) return;
    panel.current?.querySelector<HTMLElement>("button, input")?.focus();
    const outside = (event: PointerEvent) => {
      const target = event.target as Node;
      if (!panel.current?.contains(target) && !button.current?.contains(target)) setOpen(false);
    };
    document.addEventListener("pointerdown", outside);
    return () => document.removeEventListener("pointerdown", outside);
  }, [open]);

  const close = () => {
    setOpen(false);
    button.current?.focus();
  };

  return (
    <div className={styles.picker}>
      <button
        ref={button}
        type="button"
        className={styles.toggle}
        aria-expanded={open}
        aria-controls={panelId}
        title="Choose the table's columns"
        onClick={() => setOpen((value) => !value)}
      >
        Columns{added > 0 ? ` +${added}` : ""} ▾
      </button>
      {open && (
        <div
          ref={panel}
          id={panelId}
          className={styles.panel}
          role="group"
          aria-label="Table columns"
          onKeyDown={(event) => {
            if (event.key === "Escape") {
              event.stopPropagation();
              close();
            }
          }}
        >
          <div className={styles.panelHead}>
            <span>Add columns</span>
            <button
              type="button"
              className={styles.restore}
              disabled={chosen.length === 0}
              onClick={() => setColumns([])}
            >
              Restore defaults
            </button>
          </div>
          <div className={styles.groups}>
            {shown.map((group) => (
              <fieldset key={group.title} className={styles.group}>
                <legend>{group.title}</legend>
                {group.keys.map((key) => (
                  <label key={key} className={styles.option}>
                    <input
                      type="checkbox"
                      checked={chosen.includes(key)}
                      onChange={() => setColumns(toggledEntry(chosen, key))}
                    />
                    {label(key)}
                  </label>
                ))}
              </fieldset>
            ))}
          </div>
        </div>
      )}
    </div>
  );
}
