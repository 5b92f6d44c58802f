// The update pop-up: a card in the bottom-right corner for an offered, downloading, installed or
// failed update. Shows nothing while idle, checking or up to date.
import { useSyncExternalStore } from "react";
import type { UpdateChecker, UpdateState } from "../update/updateChecker";
import styles from "./UpdatePopup.module.css";

export function useUpdateState(checker: UpdateChecker | null): UpdateState {
  return useSyncExternalStore(
    (listener) => (checker ? checker.subscribe(listener) : () => {}),
    () => (checker ? checker.getState() : idle),
  );
}

const idle: UpdateState = { kind: "idle" };

interface Props {
  state: UpdateState;
  onDownload: () => void;
  onDismiss: () => void;
}

export function UpdatePopup({ state, onDownload, onDismiss }: Props) {
  if (state.kind === "idle" || state.kind === "checking" || state.kind === "upToDate") return null;
  return (
    <div className={styles.card} role="dialog" aria-label="Update available">
      {state.kind === "available" && (
        <>
          <div className={styles.head}>
            <p className={styles.title}>Update available — v{state.version}</p>
            <button
              type="button"
              className={styles.close}
              aria-label="Dismiss update"
              onClick={onDismiss}
            >
              ×
            </button>
          </div>
          {state.notes && <p className={styles.notes}>{state.notes}</p>}
          <div className={styles.actions}>
            <button type="button" className={styles.primary} onClick={onDownload}>
              Download
            </button>
            <button type="button" className={styles.secondary} onClick={onDismiss}>
              Later
            </button>
          </div>
        </>
      )}
      {state.kind === "downloading" && (
        <>
          <p className={styles.title}>Downloading update…</p>
          <div className={styles.progressRow}>
            <div
              className={styles.track}
              role="progressbar"
              aria-label="Download progress"
              aria-valuemin={0}
              aria-valuemax={100}
              aria-valuenow={state.pct}
            >
              <div className={styles.bar} style={{ width: `${state.pct}%` }} />
            </div>
            <span className={styles.pct}>{state.pct}%</span>
          </div>
        </>
      )}
      {state.kind === "ready" && <p className={styles.title}>Update installed — relaunching…</p>}
      {state.kind === "error" && (
        <>
          <p className={styles.error} role="alert">
            Update failed: {state.message}
          </p>
          <div className={styles.actions}>
            <button type="button" className={styles.secondary} onClick={onDismiss}>
              Dismiss
            </button>
          </div>
        </>
      )}
    </div>
  );
}
