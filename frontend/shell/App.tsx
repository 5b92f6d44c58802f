// The window's frame: header, navigation column and main area, the start-up overlay of the
// first 900 ms, the About dialog and the update pop-up. The first live read and the update check
// start as soon as the shell shows, and the overlay counts that read from its first frame.
import { useCallback, useEffect, useRef, useState } from "react";
import { useAppStore } from "../state/useAppStore.ts";
import { AboutDialog } from "./AboutDialog.tsx";
import { ComparisonDialog } from "../compare/ComparisonDialog.tsx";
import { CsvExportButton } from "../export/CsvExportButton.tsx";
import { Header } from "./Header.tsx";
import { MainArea } from "./MainArea.tsx";
import { NavColumn } from "./NavColumn.tsx";
import { ReadNotice } from "./ReadNotice.tsx";
import styles from "./Shell.module.css";
import { ReadStartupScreen, StartupScreen } from "./StartupScreen.tsx";
import { UpdatePopup, useUpdateState } from "./UpdatePopup.tsx";
import { useSearchShortcut } from "./useSearchShortcut.ts";
import { useZoneKeys } from "./keyboardZones.tsx";
import { useUpdateChecker } from "../update/useUpdateChecker.ts";
import { useWindowTitle } from "./useWindowTitle.ts";

export const startupOverlayMs = 900;

export interface AppProps {
  devMode: boolean;
}

export function App({ devMode }: AppProps) {
  const [overlay, setOverlay] = useState(true);
  const [aboutOpen, setAboutOpen] = useState(false);
  const logoRef = useRef<HTMLButtonElement>(null);
  const searchRef = useRef<HTMLInputElement>(null);
  const connectAtStart = useAppStore((state) => state.connectAtStart);
  // Before the first read starts (idle) and while it runs, the overlay already counts it; a read
  // shown within the overlay's time leaves nothing more to wait for.
  const connState = useAppStore((state) => state.connState);
  const counting = connState === "idle" || connState === "connecting";
  const updates = useUpdateChecker();
  const updateState = useUpdateState(updates);

  useEffect(() => {
    void connectAtStart();
    const timer = setTimeout(() => setOverlay(false), startupOverlayMs);
    return () => clearTimeout(timer);
  }, [connectAtStart]);

  useSearchShortcut(searchRef);
  useWindowTitle();
  useZoneKeys(searchRef);

  const closeAbout = useCallback(() => {
    setAboutOpen(false);
    logoRef.current?.focus();
  }, []);

  return (
    <div className={styles.app}>
      <Header
        devMode={devMode}
        onAbout={() => setAboutOpen(true)}
        logoRef={logoRef}
        searchRef={searchRef}
      />
      <div className={styles.body}>
        <NavColumn />
        <main className={styles.main}>
          <ReadNotice />
          <MainArea />
        </main>
      </div>
      {overlay &&
        connState !== "connected" &&
        (counting ? <ReadStartupScreen /> : <StartupScreen status="Loading…" />)}
      {aboutOpen && (
        <AboutDialog onClose={closeAbout} onCheckForUpdates={() => void updates.checkNow()} />
      )}
      <ComparisonDialog actions={<CsvExportButton className={styles.compareCsv} />} />
      <UpdatePopup
        state={updateState}
        onDownload={() => void updates.download()}
        onDismiss={() => updates.dismiss()}
      />
    </div>
  );
}
