// Per-attribute bounds on the 1 to 20 scale: chips for the bounded ones, a name search and a
// list of "≥" and "≤" inputs. The keyboard reaches the list through its search: until a name is
// typed the 94 inputs are out of the Tab order; then the matching ones are in it, and Enter in the
// search goes to the first.
import { useRef, useState } from "react";
import type { FilterState } from "../data/filters.ts";
import { visibleAttributeNames, type VisibleAttributeName } from "../data/player.ts";
import styles from "./AttributeFilters.module.css";
import { EnterField } from "./EnterField.tsx";
import { boundFromInput, removeAttributeBound, setAttributeBound } from "./filterEdits.ts";

export interface AttributeFiltersProps {
  filters: FilterState;
  onChange: (filters: FilterState) => void;
}

function boundedNames(filters: FilterState): VisibleAttributeName[] {
  return visibleAttributeNames.filter((name) => {
    const range = filters.attributes[name];
    return range !== undefined && (range.min !== undefined || range.max !== undefined);
  });
}

const sideSign = { min: "≥", max: "≤" } as const;

interface BoundInputProps extends AttributeFiltersProps {
  name: VisibleAttributeName;
  side: "min" | "max";
  tabbable: boolean;
}

function BoundInput({ name, side, filters, onChange, tabbable }: BoundInputProps) {
  return (
    <input
      className={styles.number}
      tabIndex={tabbable ? undefined : -1}
      type="number"
      aria-label={`${name} ${sideSign[side]}`}
      title={sideSign[side]}
      placeholder="—"
      min={1}
      max={20}
      value={filters.attributes[name]?.[side] ?? ""}
      onChange={(event) =>
        onChange(setAttributeBound(filters, name, side, boundFromInput(event.target.value)))
      }
    />
  );
}

export function AttributeFilters({ filters, onChange }: AttributeFiltersProps) {
  const [search, setSearch] = useState("");
  const needle = search.toLowerCase();
  const listed = visibleAttributeNames.filter((name) => name.toLowerCase().includes(needle));
  const bounded = boundedNames(filters);
  const list = useRef<HTMLDivElement>(null);

  return (
    <>
      {bounded.length > 0 && (
        <div className={styles.boundChips}>
          {bounded.map((name) => {
            const range = filters.attributes[name] ?? {};
            return (
              <span key={name} className={styles.boundChip}>
                {name}
                {range.min !== undefined && <span className={styles.min}>≥{range.min}</span>}
                {range.max !== undefined && <span className={styles.max}>≤{range.max}</span>}
                <button
                  type="button"
                  className={styles.remove}
                  aria-label={`Remove ${name} filter`}
                  onClick={() => onChange(removeAttributeBound(filters, name))}
                >
                  ×
                </button>
              </span>
            );
          })}
        </div>
      )}
      <EnterField
        label="Filter attributes"
        value={search}
        onChange={setSearch}
        onEnter={() => list.current?.querySelector("input")?.focus()}
      />
      <div ref={list} className={styles.attributeList}>
        {listed.map((name) => {
          const range = filters.attributes[name];
          const hasBound =
            range !== undefined && (range.min !== undefined || range.max !== undefined);
          return (
            <div key={name} className={`${styles.attribute} ${hasBound ? styles.bounded : ""}`}>
              <span className={styles.attributeName} title={name}>
                {name}
              </span>
              {(["min", "max"] as const).map((side) => (
                <BoundInput
                  key={side}
                  name={name}
                  side={side}
                  filters={filters}
                  onChange={onChange}
                  tabbable={needle !== ""}
                />
              ))}
            </div>
          );
        })}
      </div>
    </>
  );
}
