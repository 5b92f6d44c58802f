// The notice after a live read that could not read every element of the game's player array: the
// list on show may lack players. It stays until dismissed or until the next read.
import styles from "./ReadNotice.module.css";
import { useAppStore } from "../state/useAppStore.ts";

export function ReadNotice() {
  const notice = useAppStore((state) => state.readNotice);
  const dismiss = useAppStore((state) => state.dismissReadNotice);
  if (notice === null) return null;
  return (
    <div className={styles.notice} role="status">
      <span className={styles.text}>{notice}</span>
      <button type="button" className={styles.dismiss} onClick={dismiss}>
        Dismiss
      </button>
    </div>
  );
}
