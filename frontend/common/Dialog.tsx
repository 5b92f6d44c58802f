// A window over the whole screen on a dimmed backdrop. It holds the keyboard while open (Tab
// cycles inside it, Escape closes it) and gives the focus back to whatever had it before.
import { useEffect, useId, useRef, type KeyboardEvent, type ReactNode } from "react";
import styles from "./Dialog.module.css";

const focusable =
  'a[href], button:not([disabled]), input:not([disabled]), select, textarea, [tabindex]:not([tabindex="-1"])';

export interface DialogProps {
  title: ReactNode;
  onClose: () => void;
  // Where the focus goes on closing when the element that had it is gone by then.
  returnFocus?: () => void;
  wide?: boolean;
  children: ReactNode;
}

export function Dialog({ title, onClose, returnFocus, wide, children }: DialogProps) {
  const window = useRef<HTMLDivElement>(null);
  const titleId = useId();
  // The closing effect below runs once; it must still reach the latest fallback.
  const fallback = useRef(returnFocus);
  useEffect(() => {
    fallback.current = returnFocus;
  });

  useEffect(() => {
    const opener = document.activeElement as HTMLElement | null;
    window.current?.querySelector<HTMLElement>(focusable)?.focus();
    return () => {
      if (opener && opener.isConnected && opener !== document.body) opener.focus();
      else fallback.current?.();
    };
  }, []);

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "Escape") {
      event.stopPropagation();
      onClose();
      return;
    }
    if (event.key !== "Tab" || !window.current) return;
    const stops = [...window.current.querySelectorAll<HTMLElement>(focusable)];
    const first = stops[0];
    const last = stops[stops.length - 1];
    if (!first || !last) return;
    const active = document.activeElement;
    if (event.shiftKey && (active === first || !window.current.contains(active))) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && (active === last || !window.current.contains(active))) {
      event.preventDefault();
      first.focus();
    }
  };

  return (
    <div
      className={styles.backdrop}
      data-testid="dialog-backdrop"
      onClick={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
      onKeyDown={onKeyDown}
    >
      <div
        ref={window}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        className={wide ? `${styles.window} ${styles.wide}` : styles.window}
      >
        <div className={styles.header}>
          <h2 id={titleId} className={styles.title}>
            {title}
          </h2>
          <button type="button" className={styles.close} title="Close" onClick={onClose}>
            ×
          </button>
        </div>
        {children}
      </div>
    </div>
  );
}
