// A rating from 0 to 5 in half steps, drawn as stars.
import styles from "./StarRating.module.css";

export function starText(stars: number): string {
  const full = Math.floor(stars);
  const half = stars - full >= 0.5 ? 1 : 0;
  return "★".repeat(full) + (half ? "½" : "") + "☆".repeat(Math.max(0, 5 - full - half));
}

export function StarRating({ stars }: { stars: number }) {
  return (
    <span className={styles.stars} role="img" aria-label={`${stars} stars`}>
      {starText(stars)}
    </span>
  );
}
