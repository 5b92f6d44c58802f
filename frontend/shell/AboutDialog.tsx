// The About card: logo, tagline and version. Escape, "Close" or a click beside the card closes it.
import { useEffect, useRef } from "react";
import largeLogo from "../assets/logo-large.png";
import styles from "./Screens.module.css";

export const productVersion: string = __QUORVANE_VERSION__;

export interface AboutDialogProps {
  onClose: () => void;
  // Present once an update checker runs; the dialog closes before the check starts.
  onCheckForUpdates?: () => void;
}

export function AboutDialog({ onClose, onCheckForUpdates }: AboutDialogProps) {
  const card = useRef<HTMLDivElement>(null);
  const close = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    close.current?.focus();
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") {
        event.preventDefault();
        onClose();
      }
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [onClose]);

  // Tab stays inside the card while it is open.
  const keepFocus = (event: React.KeyboardEvent) => {
    if (event.key !== "Tab" || !card.current) return;
    const stops = [...card.current.querySelectorAll<HTMLElement>("button")];
    const first = stops[0];
    const last = stops.at(-1);
    if (!first || !last) return;
    if (event.shiftKey && document.activeElement === first) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && document.activeElement === last) {
      event.preventDefault();
      first.focus();
    }
  };

  return (
    <div className={styles.layer} onClick={onClose}>
      <div
        ref={card}
        className={styles.card}
        role="dialog"
        aria-modal="true"
        aria-label="About Quorvane"
        onClick={(event) => event.stopPropagation()}
        onKeyDown={keepFocus}
      >
        <img className={styles.largeLogo} src={largeLogo} alt="Quorvane" width={720} height={188} />
        <p className={styles.tagline}>FM26 squad-intelligence companion.</p>
        <p className={styles.version}>Version {productVersion}</p>
        <div className={styles.actions}>
          {onCheckForUpdates && (
            <button
              type="button"
              className={styles.secondary}
              onClick={() => {
                onClose();
                onCheckForUpdates();
              }}
            >
              Check for updates
            </button>
          )}
          <button ref={close} type="button" className={styles.primary} onClick={onClose}>
            Close
          </button>
        </div>
      </div>
    </div>
  );
}
