// One phase's role fits, best first; each entry picks that role for the attribute emphasis.
import { pctColour } from "../data/display.ts";
import type { RoleFit } from "../analytics/roleFit.ts";
import { isUserRoleId } from "../analytics/userRoles.ts";
import { StarRating } from "../common/StarRating.tsx";
import common from "../common/common.module.css";
import styles from "./RoleFitList.module.css";

export interface RoleFitListProps {
  title: string;
  fits: readonly RoleFit[];
  selectedRoleId: string | null;
  onSelect: (roleId: string) => void;
  // Opens the editor on one of the user's own roles, which the list marks "(yours)".
  onEdit?: (roleId: string) => void;
}

export function RoleFitList({ title, fits, selectedRoleId, onSelect, onEdit }: RoleFitListProps) {
  return (
    <section className={styles.list} aria-label={title}>
      <h3 className={styles.title}>{title}</h3>
      {fits.length === 0 ? (
        <p className={styles.empty}>No roles at his positions</p>
      ) : (
        <ul className={styles.entries}>
          {fits.map((fit) => {
            const selected = fit.roleId === selectedRoleId;
            const own = isUserRoleId(fit.roleId);
            const name = own ? `${fit.name} (yours)` : fit.name;
            return (
              <li key={fit.roleId} className={styles.row}>
                <button
                  type="button"
                  className={selected ? `${styles.entry} ${styles.selected}` : styles.entry}
                  aria-pressed={selected}
                  data-role={fit.roleId}
                  onClick={() => onSelect(fit.roleId)}
                >
                  <span className={styles.name} title={name}>
                    {name}
                  </span>
                  <StarRating stars={fit.stars} />
                  <span className={styles.pct} style={{ color: pctColour(fit.pct) }}>
                    {fit.pct.toFixed(1)}%
                  </span>
                </button>
                {own && onEdit && (
                  <button
                    type="button"
                    className={`${common.button} ${styles.edit}`}
                    title={`Edit ${fit.name}`}
                    onClick={() => onEdit(fit.roleId)}
                  >
                    Edit role
                  </button>
                )}
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}
