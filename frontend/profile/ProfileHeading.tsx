// The profile's heading: the name, then position, age and, where the mode shows them, the
// abilities. Actions about the shown player (children) sit beside the name.
import type { ReactNode } from "react";
import { bandColour, colourBand, type Mode } from "../data/display.ts";
import { abilitiesShown } from "../data/filters.ts";
import type { Player } from "../data/player.ts";
import { playerBestPosition } from "../data/positions.ts";
import styles from "./ProfileHeading.module.css";

export interface ProfileHeadingProps {
  player: Player;
  mode: Mode;
  headingId?: string;
  children?: ReactNode;
}

export function ProfileHeading({ player, mode, headingId, children }: ProfileHeadingProps) {
  return (
    <header className={styles.heading}>
      <div className={styles.titleLine}>
        <h2 id={headingId} className={styles.name} tabIndex={-1}>
          {player.name}
        </h2>
        {children}
      </div>
      <p className={styles.subtitle} data-testid="profile-subtitle">
        {playerBestPosition(player)} · {player.age}
        {abilitiesShown(mode) ? (
          <>
            {" · CA "}
            <span data-ca style={{ color: bandColour[colourBand(player.ca, "ability")] }}>
              {player.ca}
            </span>
            {" / PA "}
            {player.pa}
          </>
        ) : (
          " · CA/PA: needs scouting"
        )}
      </p>
    </header>
  );
}
