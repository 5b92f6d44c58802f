// What the main area shows when there is nothing to show: no game, a failed read, or no players.
import connectPicture from "../assets/connect.png";
import styles from "./Screens.module.css";

export const notRunningHeading = "Football Manager 26 isn’t running";
export const notRunningText =
  "Start FM26 and load your save, then retry. Quorvane reads the live save in memory — it never edits it.";

export interface NotRunningScreenProps {
  text?: string;
  onRetry: () => void;
}

export function NotRunningScreen({ text, onRetry }: NotRunningScreenProps) {
  return (
    <section className={styles.notRunning} aria-labelledby="not-running-heading">
      <img className={styles.connectPicture} src={connectPicture} alt="" width={224} height={224} />
      <h1 id="not-running-heading" className={styles.heading}>
        {notRunningHeading}
      </h1>
      <p className={styles.text}>{text ?? notRunningText}</p>
      <button type="button" className={styles.primary} onClick={onRetry}>
        Retry connection
      </button>
    </section>
  );
}
