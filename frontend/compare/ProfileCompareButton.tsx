// "Compare" in a profile: adds the player to the comparison and opens it once two are chosen.
import styles from "../common/common.module.css";
import type { Player } from "../data/player.ts";
import { useAppStore } from "../state/useAppStore.ts";

export function ProfileCompareButton({ player }: { player: Player }) {
  const ticked = useAppStore((s) => s.compareUids);
  const compareWith = useAppStore((s) => s.compareWith);
  const chosen = ticked.includes(player.uid);
  const others = ticked.filter((uid) => uid !== player.uid).length;
  return (
    <button
      type="button"
      className={`${styles.button} ${others > 0 ? styles.primary : ""}`}
      aria-pressed={chosen}
      title={
        others > 0
          ? "Compare with the players already selected"
          : "Select for comparison; tick another player in the table to compare"
      }
      onClick={() => compareWith(player.uid)}
    >
      {others === 0 && chosen ? "Selected for comparison ✓" : "Compare"}
    </button>
  );
}
