// The narrow column on the left that picks the main view.
import type { View } from "../state/store.ts";
import styles from "./NavColumn.module.css";
import { useAppStore } from "../state/useAppStore.ts";

const views: readonly { view: View; label: string; disabled?: boolean }[] = [
  { view: "player", label: "Player" },
  { view: "team", label: "Team" },
  { view: "nation", label: "Nation", disabled: true },
  { view: "progress", label: "Progress" },
  { view: "scatter", label: "Scatter" },
];

export function NavColumn() {
  const current = useAppStore((state) => state.view);
  const setView = useAppStore((state) => state.setView);
  const shortlisted = useAppStore((state) => state.shortlist.length);
  const showShortlist = useAppStore((state) => state.showShortlist);
  return (
    <nav className={styles.nav} aria-label="Views">
      <h2 className={styles.heading}>VIEWS</h2>
      {views.map(({ view, label, disabled }) => (
        <button
          key={view}
          type="button"
          className={`${styles.item} ${view === current ? styles.current : ""}`}
          aria-pressed={view === current}
          disabled={disabled}
          onClick={() => setView(view)}
        >
          {label}
        </button>
      ))}
      <button
        type="button"
        className={`${styles.item} ${styles.shortlist}`}
        aria-label={`Shortlist: ${shortlisted} player${shortlisted === 1 ? "" : "s"}; show them`}
        title="Show the shortlisted players"
        onClick={showShortlist}
      >
        ★ Shortlist <span className={styles.count}>{shortlisted}</span>
      </button>
    </nav>
  );
}
