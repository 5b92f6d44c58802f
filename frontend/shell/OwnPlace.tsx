// Progress and the scatter are views of their own in every mode. In Moneyball mode the scout board
// stands in the player view's place, so a profile opened from one of them shows in that view's
// place instead, under a button back to it. The view stays mounted meanwhile, hidden, and comes
// back as it was left.
import { useMemo, useState, type ComponentType, type ReactNode } from "react";
import { ProfileOpener } from "../common/openProfile.ts";
import { useAppStore } from "../state/useAppStore.ts";
import styles from "./OwnPlace.module.css";

export interface OwnPlaceProps {
  // The text of the button back to the view.
  back: string;
  Profile: ComponentType;
  children: ReactNode;
}

export function OwnPlace({ back, Profile, children }: OwnPlaceProps) {
  const moneyball = useAppStore((state) => state.mode === "moneyball");
  const select = useAppStore((state) => state.select);
  const [open, setOpen] = useState(false);
  const opener = useMemo(
    () =>
      moneyball
        ? (uid: number) => {
            select(uid);
            setOpen(true);
          }
        : null,
    [moneyball, select],
  );
  const shown = open && moneyball;
  return (
    <ProfileOpener.Provider value={opener}>
      {shown && (
        <div className={styles.profile}>
          <div className={styles.back}>
            <button type="button" className={styles.backButton} onClick={() => setOpen(false)}>
              {back}
            </button>
          </div>
          <div className={styles.profileBody}>
            <Profile />
          </div>
        </div>
      )}
      <div className={styles.view} hidden={shown}>
        {children}
      </div>
    </ProfileOpener.Provider>
  );
}
