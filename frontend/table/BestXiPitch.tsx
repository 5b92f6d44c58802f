// The best eleven of a player list drawn on a pitch in the 4-2-3-1, attacking to the right, with
// the formation's weak and thin slots listed underneath.
import type { BestXi, GapResult } from "../analytics/squad.ts";
import type { SlotCode } from "../analytics/catalog.ts";
import { pctColour } from "../data/display.ts";
import styles from "./BestXiPitch.module.css";

// Where each slot stands, in per cent of the pitch's width and height; the left flank is on top.
export const slotPlaces: Readonly<Partial<Record<SlotCode, { x: number; y: number }>>> = {
  GK: { x: 8.5, y: 50 },
  DL: { x: 25, y: 13 },
  DCL: { x: 22, y: 38 },
  DCR: { x: 22, y: 62 },
  DR: { x: 25, y: 87 },
  DMCL: { x: 43, y: 36 },
  DMCR: { x: 43, y: 64 },
  AML: { x: 65, y: 13 },
  AMC: { x: 63, y: 50 },
  AMR: { x: 65, y: 87 },
  STC: { x: 86, y: 50 },
};

const flagTexts: Record<string, string> = {
  "weak-IP": "weak in possession",
  "thin-IP": "thin in possession",
  "weak-OOP": "weak out of possession",
  "thin-OOP": "thin out of possession",
};

function PitchLines() {
  return (
    <svg
      className={styles.lines}
      viewBox="0 0 105 68"
      preserveAspectRatio="none"
      aria-hidden="true"
    >
      <rect x="0.5" y="0.5" width="104" height="67" />
      <line x1="52.5" y1="0.5" x2="52.5" y2="67.5" />
      <circle cx="52.5" cy="34" r="9.15" />
      <rect x="0.5" y="13.85" width="16.5" height="40.3" />
      <rect x="88" y="13.85" width="16.5" height="40.3" />
      <rect x="0.5" y="24.85" width="5.5" height="18.3" />
      <rect x="99" y="24.85" width="5.5" height="18.3" />
    </svg>
  );
}

export interface BestXiPitchProps {
  slots: readonly SlotCode[];
  xi: BestXi;
  gaps: GapResult;
}

export function BestXiPitch({ slots, xi, gaps }: BestXiPitchProps) {
  const bySlot = new Map(xi.slots.map((entry) => [entry.slot, entry]));
  const flagged = gaps.perSlot.filter((gap) => gap.flags.length > 0);
  return (
    <div className={styles.wrap}>
      <p className={styles.scores}>
        <span>
          IP average{" "}
          <strong style={{ color: pctColour(xi.ipScore) }}>{xi.ipScore.toFixed(1)}%</strong>
        </span>
        <span>
          OOP average{" "}
          <strong style={{ color: pctColour(xi.oopScore) }}>{xi.oopScore.toFixed(1)}%</strong>
        </span>
      </p>
      <div className={styles.pitch}>
        <PitchLines />
        <ul className={styles.slots} aria-label="Pitch">
          {slots.map((slot) => {
            const place = slotPlaces[slot] ?? { x: 50, y: 50 };
            const entry = bySlot.get(slot);
            return (
              <li
                key={slot}
                className={entry ? styles.slot : `${styles.slot} ${styles.emptySlot}`}
                style={{ left: `${place.x}%`, top: `${place.y}%` }}
                aria-label={slot}
                data-slot={slot}
              >
                <span className={styles.code}>{slot}</span>
                {entry ? (
                  <>
                    <span className={styles.player} title={entry.player.name}>
                      {entry.player.name}
                    </span>
                    <span className={styles.role} title={entry.ipRole.name}>
                      {entry.ipRole.name}
                    </span>
                    <span className={styles.pct} style={{ color: pctColour(entry.ipRole.pct) }}>
                      {entry.ipRole.pct.toFixed(1)}%
                    </span>
                  </>
                ) : (
                  <span className={styles.player}>—</span>
                )}
              </li>
            );
          })}
        </ul>
      </div>
      <section className={styles.gaps} aria-label="Gaps">
        <h3 className={styles.caption}>Gaps</h3>
        {flagged.length === 0 ? (
          <p className={styles.noGaps}>No gaps: every slot has a strong first choice and cover.</p>
        ) : (
          <ul className={styles.gapList}>
            {flagged.map((gap) => (
              <li key={gap.slot}>
                <span className={styles.gapSlot}>{gap.slot}</span>
                <span className={styles.gapFlags}>
                  {gap.flags.map((flag) => flagTexts[flag] ?? flag).join(", ")}
                </span>
                <span className={styles.gapFigures}>
                  best IP {gap.ipBestPct.toFixed(1)}% · {gap.ipDepth} deep · best OOP{" "}
                  {gap.oopBestPct.toFixed(1)}% · {gap.oopDepth} deep
                </span>
              </li>
            ))}
          </ul>
        )}
      </section>
    </div>
  );
}
