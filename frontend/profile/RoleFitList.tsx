// One phase's role fits, best first; each entry picks that role for the attribute emphasis.
import { pctColour } from "../data/display.ts";
import type { RoleFit } from "../analytics/roleFit.ts";
import { StarRating } from "../common/StarRating.tsx";
import styles from "./RoleFitList.module.css";

export interface RoleFitListProps {
  title: string;
  fits: readonly RoleFit[];
  selectedRoleId: string | null;
  onSelect: (roleId: string) => void;
}

export function RoleFitList({ title, fits, selectedRoleId, onSelect }: RoleFitListProps) {
  return (
    <section className={styles.list} aria-label={title}>
      <h3 className={styles.title}>{title}</h3>
      {fits.length === 0 ? (
        <p className={styles.empty}>No roles at his positions</p>
      ) : (
        <ul className={styles.entries}>
          {fits.map((fit) => {
            const selected = fit.roleId === selectedRoleId;
            return (
              <li key={fit.roleId}>
                <button
                  type="button"
                  className={selected ? `${styles.entry} ${styles.selected}` : styles.entry}
                  aria-pressed={selected}
                  data-role={fit.roleId}
                  onClick={() => onSelect(fit.roleId)}
                >
                  <span className={styles.name} title={fit.name}>
                    {fit.name}
                  </span>
                  <StarRating stars={fit.stars} />
                  <span className={styles.pct} style={{ color: pctColour(fit.pct) }}>
                    {fit.pct.toFixed(1)}%
                  </span>
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}
