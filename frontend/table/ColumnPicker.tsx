// The table header's column picker: untick a default to hide it, tick columns to add them after
// the defaults, or restore the nine defaults in one go. The list follows the mode: abilities and
// hidden attributes only where they are shown. Escape closes it and gives focus back to its button.
import { useEffect, useId, useRef, useState } from "react";
import {
  availableExtraColumns,
  extraColumnLabel,
  isHideableColumnKey,
  roleColumnKey,
  roleColumnLabel,
  type ExtraColumnKey,
} from "../data/columns.ts";
import { playerColumns } from "../data/playerColumns.ts";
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

// The defaults by their labels (which do not depend on the currency).
const defaults = playerColumns("");

function DefaultColumns() {
  const hidden = useAppStore((s) => s.hiddenColumns);
  const setHidden = useAppStore((s) => s.setHiddenColumns);
  return (
    <fieldset className={styles.group}>
      <legend>Shown</legend>
      {defaults.map(({ key, label }) => (
        <label key={key} className={styles.option}>
          {isHideableColumnKey(key) ? (
            <input
              type="checkbox"
              checked={!hidden.includes(key)}
              onChange={() => setHidden(toggledEntry(hidden, key))}
            />
          ) : (
            <input type="checkbox" checked disabled title="Name always shows" />
          )}
          {label}
        </label>
      ))}
    </fieldset>
  );
}

export function ColumnPicker() {
  const mode = useAppStore((s) => s.mode);
  const chosen = useAppStore((s) => s.tableColumns);
  const setColumns = useAppStore((s) => s.setTableColumns);
  const hidden = useAppStore((s) => s.hiddenColumns);
  const setHidden = useAppStore((s) => s.setHiddenColumns);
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
    panel.current?.querySelector<HTMLElement>("button:enabled, input:enabled")?.focus();
    const outside = (event: PointerEvent) => {
      const target = event.target as Node;
      if (!panel.current?.contains(target) && !button.current?.contains(target)) setOpen(false);
    };
    // Escape wherever the focus is while the panel is open (a click inside may have left it on
    // the page).
    const escape = (event: globalThis.KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.stopPropagation();
      setOpen(false);
      button.current?.focus();
    };
    document.addEventListener("pointerdown", outside);
    document.addEventListener("keydown", escape);
    return () => {
      document.removeEventListener("pointerdown", outside);
      document.removeEventListener("keydown", escape);
    };
  }, [open]);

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
        >
          <div className={styles.panelHead}>
            <span>Columns</span>
            <button
              type="button"
              className={styles.restore}
              disabled={chosen.length === 0 && hidden.length === 0}
              onClick={() => {
                setColumns([]);
                setHidden([]);
              }}
            >
              Restore defaults
            </button>
          </div>
          <div className={styles.groups}>
            <DefaultColumns />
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
