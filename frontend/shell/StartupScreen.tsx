// The full-window screen shown while Quorvane starts and while a read runs.
import { useEffect, useState } from "react";
import type { ReadProgress } from "../state/store.ts";
import { useAppStore } from "../state/useAppStore.ts";
import startupPicture from "../assets/startup.png";
import styles from "./Screens.module.css";
import { progressLine, startupMessageMs, startupMessages } from "./startupText.ts";

export interface StartupScreenProps {
  // Shown alone, pulsing, when no progress is handed over.
  status?: string;
  // Handing over progress, even null, shows the spinner, the progress line and the messages.
  progress?: ReadProgress | null;
}

function RotatingMessage() {
  const [index, setIndex] = useState(0);
  useEffect(() => {
    const timer = setInterval(
      () => setIndex((current) => (current + 1) % startupMessages.length),
      startupMessageMs,
    );
    return () => clearInterval(timer);
  }, []);
  return <p className={styles.message}>{startupMessages[index]}</p>;
}

export function StartupScreen({ status, progress }: StartupScreenProps) {
  const counted = progress !== undefined;
  return (
    <div className={styles.startup} data-testid="startup-screen">
      <img
        className={styles.startupPicture}
        src={startupPicture}
        alt=""
        width={1600}
        height={893}
      />
      {counted ? (
        <>
          <div className={styles.spinner} aria-hidden="true" />
          <p className={styles.status} role="status" aria-live="polite">
            {progressLine(progress)}
          </p>
          <RotatingMessage />
        </>
      ) : (
        <p className={`${styles.status} ${styles.pulse}`} role="status">
          {status}
        </p>
      )}
    </div>
  );
}

// The screen counting the store's read. Only it listens to the read's progress, so each of the
// read's many progress events redraws this screen's line and nothing else of the window.
export function ReadStartupScreen() {
  const progress = useAppStore((state) => state.progress);
  return <StartupScreen progress={progress} />;
}
