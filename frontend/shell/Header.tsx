// The bar across the top: logo (opens About), name search, mode switch, export, connection
// badge and, in developer mode, the switch between sample data and the live game.
import { useState, type RefObject } from "react";
import type { Mode } from "../data/display.ts";
import logoHeader from "../assets/logo-header.png";
import { CsvExportButton, ExportButtons, type ExportChoice } from "../export/CsvExportButton.tsx";
import styles from "./Header.module.css";
import { SkipLinks } from "./keyboardZones.tsx";
import { useAppStore } from "../state/useAppStore.ts";

const modes: readonly Mode[] = ["scout", "full", "moneyball"];

function capitalised(text: string): string {
  return text.charAt(0).toUpperCase() + text.slice(1);
}

function SearchBox({ inputRef }: { inputRef: RefObject<HTMLInputElement | null> }) {
  const setSearch = useAppStore((state) => state.setSearch);
  const stored = useAppStore((state) => state.search);
  const [text, setText] = useState(stored);
  return (
    <input
      ref={inputRef}
      className={styles.search}
      type="search"
      aria-label="search"
      placeholder="Search  /"
      value={text}
      spellCheck={false}
      autoComplete="off"
      onChange={(event) => {
        setText(event.target.value);
        setSearch(event.target.value);
      }}
      onKeyDown={(event) => {
        if (event.key === "Escape") event.currentTarget.blur();
      }}
    />
  );
}

function ModeSwitch() {
  const mode = useAppStore((state) => state.mode);
  const setMode = useAppStore((state) => state.setMode);
  return (
    <div className={styles.group} role="group" aria-label="Mode">
      {modes.map((value) => (
        <button
          key={value}
          type="button"
          className={value === mode ? styles.active : undefined}
          aria-pressed={value === mode}
          onClick={() => setMode(value)}
        >
          {capitalised(value)}
        </button>
      ))}
    </div>
  );
}

// A report of tens of thousands of players is more than a person or a language model reads;
// the filters narrow it.
const reportTitle = "The visible players; narrow the filters for a shorter report";
const reportChoices: readonly ExportChoice[] = [
  { format: "json", name: "JSON", title: reportTitle },
  { format: "markdown", name: "MD", title: reportTitle },
];

function ExportGroup() {
  return (
    <div className={styles.group} role="group" aria-label="Export">
      <ExportButtons choices={reportChoices} className={styles.exportButton} />
      <CsvExportButton />
    </div>
  );
}

function ConnectionBadge() {
  const source = useAppStore((state) => state.source.kind);
  if (source !== "live") {
    return (
      <div className={styles.badge}>
        <span className={styles.pill}>● Not connected</span>
      </div>
    );
  }
  return (
    <div className={styles.badge}>
      <span className={`${styles.pill} ${styles.live}`}>● Live save</span>
      <span
        className={styles.tag}
        title="Values are true attributes read live; no in-game scouted range"
      >
        approx
      </span>
    </div>
  );
}

function DevButtons() {
  const source = useAppStore((state) => state.source.kind);
  const useSample = useAppStore((state) => state.useSample);
  const connect = useAppStore((state) => state.connect);
  return (
    <div
      className={`${styles.group} ${styles.dev}`}
      role="group"
      aria-label="Developer data source"
    >
      <button
        type="button"
        aria-label="Use sample data"
        className={source === "sample" ? styles.active : undefined}
        onClick={useSample}
      >
        Sample
      </button>
      <button
        type="button"
        aria-label="Connect to live game"
        className={source === "live" ? styles.active : undefined}
        onClick={() => void connect()}
      >
        Live
      </button>
    </div>
  );
}

export interface HeaderProps {
  devMode: boolean;
  onAbout: () => void;
  logoRef: RefObject<HTMLButtonElement | null>;
  searchRef: RefObject<HTMLInputElement | null>;
}

export function Header({ devMode, onAbout, logoRef, searchRef }: HeaderProps) {
  return (
    <header className={styles.header}>
      <button
        ref={logoRef}
        type="button"
        className={styles.logoButton}
        aria-label="About Quorvane"
        onClick={onAbout}
      >
        <img className={styles.logo} src={logoHeader} alt="Quorvane" width={107} height={28} />
      </button>
      <SearchBox inputRef={searchRef} />
      <SkipLinks />
      <ModeSwitch />
      <ExportGroup />
      <ConnectionBadge />
      {devMode && <DevButtons />}
    </header>
  );
}
