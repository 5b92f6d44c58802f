// The page's three zones for the keyboard — the header's search box, the filters and the main
// area (the list's current row where a list is shown) — reached by links just after the search
// box, and by F6 and Shift+F6 from anywhere.
import { useEffect, type RefObject } from "react";
import styles from "./Header.module.css";

const focusable = "button:enabled, input:enabled, select:enabled, a[href], [tabindex='0']";

function firstIn(selector: string): HTMLElement | null {
  return (
    document.querySelector<HTMLElement>(selector)?.querySelector<HTMLElement>(focusable) ?? null
  );
}

// The main area's entry: the row that holds a list's Tab stop, else its first control.
function mainEntry(): HTMLElement | null {
  return document.querySelector<HTMLElement>("main [role='row'][tabindex='0']") ?? firstIn("main");
}

const filtersEntry = () => firstIn("[aria-label='Filter panel']");

export function SkipLinks() {
  const go = (entry: () => HTMLElement | null) => () => entry()?.focus();
  return (
    <nav className={styles.skipLinks} aria-label="Skip links">
      <button type="button" className={styles.skipLink} onClick={go(mainEntry)}>
        Skip to the list
      </button>
      <button type="button" className={styles.skipLink} onClick={go(filtersEntry)}>
        Skip to the filters
      </button>
    </nav>
  );
}

export function useZoneKeys(searchRef: RefObject<HTMLInputElement | null>): void {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "F6" || event.ctrlKey || event.metaKey || event.altKey) return;
      const zones = [() => searchRef.current, filtersEntry, mainEntry];
      const inZone = [
        document.querySelector("header"),
        document.querySelector("[aria-label='Filter panel']"),
        document.querySelector("main"),
      ].findIndex((zone) => zone?.contains(document.activeElement));
      const step = event.shiftKey ? -1 : 1;
      for (let i = 1; i <= zones.length; i += 1) {
        const next = zones[(inZone + step * i + zones.length * 2) % zones.length]!();
        if (next) {
          event.preventDefault();
          next.focus();
          return;
        }
      }
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [searchRef]);
}
