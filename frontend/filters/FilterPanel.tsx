// The column of filters left of the player table. Every edit builds a whole new filter state
// and hands it to the store; the table and the counter follow at once.
import { useMemo } from "react";
import {
  abilityBoundNote,
  abilitiesShown,
  activeFilterCount,
  boundsAbilities,
  defaultFilters,
  type FilterState,
} from "../data/filters.ts";
import { positionCounts } from "../data/listIndex.ts";
import type { PositionCode } from "../data/player.ts";
import { visiblePlayers } from "../state/store.ts";
import { AttributeFilters } from "./AttributeFilters.tsx";
import { AttributeMatch } from "./AttributeMatch.tsx";
import styles from "./FilterPanel.module.css";
import { cycleFoot, cyclePosition, setRangeBound, type RangeKey } from "./filterEdits.ts";
import { PresetSection } from "./PresetSection.tsx";
import { RangeInput, type RangeField } from "./RangeInput.tsx";
import { TriStateChip } from "./TriStateChip.tsx";
import { useAppStore } from "../state/useAppStore.ts";

// The pitch read from the attackers down to the goalkeeper.
export const panelBands: readonly { heading: string; codes: readonly PositionCode[] }[] = [
  { heading: "ST", codes: ["STCL", "STC", "STCR"] },
  { heading: "AM", codes: ["AML", "AMCL", "AMC", "AMCR", "AMR"] },
  { heading: "MID", codes: ["ML", "MCL", "MC", "MCR", "MR"] },
  { heading: "WB", codes: ["WBL", "WBR"] },
  { heading: "DM", codes: ["DMCL", "DMC", "DMCR"] },
  { heading: "DEF", codes: ["DL", "DCL", "DC", "DCR", "DR"] },
  { heading: "GK", codes: ["GK"] },
];

export const rangeFields: Record<RangeKey, RangeField> = {
  age: { label: "Age", lowest: 15, highest: 45, step: 1 },
  value: { label: "Value (£)", lowest: 0, highest: 200_000_000, step: 100_000 },
  height: { label: "Height (cm)", lowest: 150, highest: 210, step: 1 },
  wage: { label: "Wage (£/wk)", lowest: 0, highest: 500_000, step: 500 },
  ca: { label: "CA", lowest: 1, highest: 200, step: 1 },
  pa: { label: "PA", lowest: 1, highest: 200, step: 1 },
};

const rangeSections: readonly { key: RangeKey; name: string }[] = [
  { key: "age", name: "Age filter" },
  { key: "value", name: "Value filter" },
  { key: "height", name: "Height filter" },
];

const cycleHint = "click to cycle off → include → exclude";
const pendingHint = "Available once live enrichment lands";
const contractStatuses = ["all", "expiring", "free"] as const;

// The one button that folds the panel to a strip and opens it again.
function PanelToggle({ collapsed, onToggle }: { collapsed: boolean; onToggle: () => void }) {
  return (
    <button
      type="button"
      className={styles.iconButton}
      aria-label={collapsed ? "Expand filter panel" : "Collapse filter panel"}
      title={collapsed ? "Expand filters" : undefined}
      onClick={onToggle}
    >
      {collapsed ? "▶" : "◀"}
    </button>
  );
}

function PendingMark({ title }: { title?: string }) {
  return (
    <span className={styles.pendingMark} title={title}>
      data pending
    </span>
  );
}

function PendingTextField(props: { label: string; placeholder: string; name: string }) {
  return (
    <div className={styles.field}>
      <div className={styles.fieldLabel}>
        {props.label} <PendingMark />
      </div>
      <input
        className={styles.text}
        type="text"
        disabled
        placeholder={props.placeholder}
        aria-label={props.name}
        title={pendingHint}
      />
    </div>
  );
}

function PendingFilters() {
  return (
    <section className={`${styles.section} ${styles.pending}`} aria-label="Pending data filters">
      <h3 className={styles.sectionTitle}>
        Advanced
        <PendingMark title="These filters become active once live enrichment data lands" />
      </h3>
      <div className={styles.field}>
        <div className={styles.fieldLabel}>
          {rangeFields.wage.label} <PendingMark />
        </div>
        <RangeInput field={rangeFields.wage} range={{}} disabled />
      </div>
      <PendingTextField
        label="Nationality"
        placeholder="e.g. Spain, Brazil…"
        name="Nationality filter (data pending)"
      />
      <PendingTextField
        label="Club / League tier"
        placeholder="e.g. Arsenal, Tier 1…"
        name="Club or league tier filter (data pending)"
      />
      <div className={styles.field}>
        <div className={styles.fieldLabel}>
          Contract status <PendingMark />
        </div>
        <div className={styles.chips}>
          {contractStatuses.map((status) => (
            <button
              key={status}
              type="button"
              className={styles.chip}
              disabled
              aria-label={`Contract status: ${status} (data pending)`}
            >
              {status.charAt(0).toUpperCase() + status.slice(1)}
            </button>
          ))}
        </div>
      </div>
    </section>
  );
}

export interface FilterPanelProps {
  collapsed: boolean;
  // Without it the panel cannot be collapsed and shows no collapse button.
  onToggleCollapsed?: () => void;
}

export function FilterPanel({ collapsed, onToggleCollapsed }: FilterPanelProps) {
  const filters = useAppStore((state) => state.filters);
  const total = useAppStore((state) => state.source.players.length);
  const visible = useAppStore((state) => visiblePlayers(state).length);
  const setFilters = useAppStore((state) => state.setFilters);
  const mode = useAppStore((state) => state.mode);
  const shortlisted = useAppStore((state) => state.shortlist.length);
  const players = useAppStore((state) => state.source.players);
  const counts = useMemo(() => positionCounts(players), [players]);
  // Scout mode leaves CA and PA out: their section shows only to say so about bounds set.
  const abilitySection = abilitiesShown(mode) || boundsAbilities(filters);
  const active = activeFilterCount(filters, mode);
  const edit = (next: FilterState) => setFilters(next);
  const rangeInput = (key: RangeKey) => (
    <RangeInput
      field={rangeFields[key]}
      range={filters[key] ?? {}}
      onChange={(side, bound) => edit(setRangeBound(filters, key, side, bound))}
    />
  );

  if (collapsed) {
    return (
      <aside className={styles.collapsed} role="search" aria-label="Filter panel">
        {onToggleCollapsed && <PanelToggle collapsed onToggle={onToggleCollapsed} />}
        {active > 0 && <span className={styles.strip}>{active}</span>}
      </aside>
    );
  }

  return (
    <aside className={styles.panel} role="search" aria-label="Filter panel">
      <div className={styles.header}>
        <h2 className={styles.title}>Filters</h2>
        {active > 0 && <span className={styles.badge}>{active}</span>}
        <span className={styles.counter} aria-live="polite">
          {visible} of {total}
        </span>
        {active > 0 && (
          <button
            type="button"
            className={styles.textButton}
            aria-label="Clear all filters"
            onClick={() => edit(defaultFilters())}
          >
            Clear
          </button>
        )}
        {onToggleCollapsed && <PanelToggle collapsed={false} onToggle={onToggleCollapsed} />}
      </div>

      <section className={styles.section} aria-label="Shortlist filter">
        <div className={styles.chips}>
          <button
            type="button"
            className={`${styles.chip} ${filters.shortlisted === true ? styles.include : ""}`}
            aria-pressed={filters.shortlisted === true}
            title="Show only shortlisted players"
            onClick={() => edit({ ...filters, shortlisted: filters.shortlisted !== true })}
          >
            ★ Shortlist ({shortlisted})
          </button>
        </div>
      </section>

      <section className={styles.section} aria-label="Position filters">
        <h3 className={styles.sectionTitle}>Positions</h3>
        {panelBands.map(({ heading, codes }) => (
          <div key={heading} className={styles.band}>
            <span className={styles.bandHeading}>{heading}</span>
            <div className={styles.chips}>
              {codes.map((code) => (
                <TriStateChip
                  key={code}
                  label={code}
                  state={filters.positions[code] ?? "off"}
                  title={`${code}: ${cycleHint}`}
                  ariaLabel={`${code}: ${cycleHint}`}
                  count={counts[code]}
                  onCycle={() => edit(cyclePosition(filters, code))}
                />
              ))}
            </div>
          </div>
        ))}
      </section>

      <section className={styles.section} aria-label="Foot filters">
        <h3 className={styles.sectionTitle}>Foot (strong = ≥14)</h3>
        <div className={styles.chips}>
          <TriStateChip
            label="Left"
            state={filters.strongLeft}
            title={`Strong left foot: ${cycleHint}`}
            onCycle={() => edit(cycleFoot(filters, "strongLeft"))}
          />
          <TriStateChip
            label="Right"
            state={filters.strongRight}
            title={`Strong right foot: ${cycleHint}`}
            onCycle={() => edit(cycleFoot(filters, "strongRight"))}
          />
        </div>
      </section>

      {rangeSections.map(({ key, name }) => (
        <section key={key} className={styles.section} aria-label={name}>
          <h3 className={styles.sectionTitle}>{rangeFields[key].label}</h3>
          {rangeInput(key)}
        </section>
      ))}

      {abilitySection && (
        <section className={styles.section} aria-label="Ability filters">
          <h3 className={styles.sectionTitle}>Ability (1–200)</h3>
          {!abilitiesShown(mode) && <p className={styles.modeNote}>{abilityBoundNote}</p>}
          {(["ca", "pa"] as const).map((key) => (
            <div key={key} className={styles.abilityRow}>
              <span className={styles.abilityLabel}>{rangeFields[key].label}</span>
              {rangeInput(key)}
            </div>
          ))}
        </section>
      )}

      <section className={styles.section} aria-label="Attribute filters">
        <h3 className={styles.sectionTitle}>Attributes (1–20)</h3>
        <AttributeMatch filters={filters} onChange={edit} />
        <AttributeFilters filters={filters} onChange={edit} />
      </section>

      <PendingFilters />

      <section className={styles.section} aria-label="Filter presets">
        <h3 className={styles.sectionTitle}>Presets</h3>
        <PresetSection />
      </section>
    </aside>
  );
}
