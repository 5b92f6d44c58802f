// The star that puts a player on the shortlist or takes him off it, wherever a player is shown.
import type { KeyboardEvent, MouseEvent } from "react";
import styles from "./ShortlistStar.module.css";
import { useAppStore } from "../state/useAppStore.ts";

export interface ShortlistStarProps {
  uid: number;
  name: string;
  size?: "small" | "large";
}

export function ShortlistStar({ uid, name, size = "small" }: ShortlistStarProps) {
  const starred = useAppStore((s) => s.shortlist.includes(uid));
  const toggle = useAppStore((s) => s.toggleShortlist);
  const label = starred ? `Remove ${name} from shortlist` : `Add ${name} to shortlist`;
  // Inside a table row that opens the player, the star must not open him too.
  const onClick = (event: MouseEvent) => {
    event.stopPropagation();
    toggle(uid);
  };
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "Enter" || event.key === " ") event.stopPropagation();
  };
  return (
    <button
      type="button"
      className={`${styles.star} ${size === "large" ? styles.large : ""}`}
      aria-pressed={starred}
      aria-label={label}
      title={label}
      onClick={onClick}
      onKeyDown={onKeyDown}
    >
      {starred ? "★" : "☆"}
    </button>
  );
}
