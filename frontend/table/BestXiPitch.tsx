// The best eleven of a player list drawn on a pitch in its formation, attacking to the right.
// Each card opens its player's profile and has a star beside it; a slot whose player fits it
// poorly is marked weak. Underneath, what the placed team lacks and the squad's thin cover.
import { useId } from "react";
import type { BestXi, GapResult } from "../analytics/squad.ts";
import type { SlotCode } from "../analytics/catalog.ts";
import type { Formation } from "../analytics/formations.ts";
import { placedSlots, weakFitBelow, xiGapLine, type PlacedSlot } from "../analytics/xiSlots.ts";
import type { RoleFitService } from "../analytics/roleFit.ts";
import { ShortlistStar } from "../common/ShortlistStar.tsx";
import { pctColour } from "../data/display.ts";
import styles from "./BestXiPitch.module.css";

// Where each slot stands, in per cent of the pitch's width and height; the left flank is on top.
export const slotPlaces: Readonly<Partial<Record<SlotCode, { x: number; y: number }>>> = {
  GK: { x: 7, y: 50 },
  DL: { x: 26, y: 10 },
  DCL: { x: 20, y: 31 },
  DC: { x: 24, y: 50 },
  DCR: { x: 20, y: 69 },
  DR: { x: 26, y: 90 },
  WBL: { x: 40, y: 10 },
  WBR: { x: 40, y: 90 },
  DMCL: { x: 39, y: 35 },
  DMC: { x: 37, y: 50 },
  DMCR: { x: 39, y: 65 },
  ML: { x: 56, y: 10 },
  MCL: { x: 53, y: 30 },
  MC: { x: 51, y: 50 },
  MCR: { x: 53, y: 70 },
  MR: { x: 56, y: 90 },
  AML: { x: 70, y: 12 },
  AMC: { x: 67, y: 50 },
  AMR: { x: 70, y: 88 },
  STCL: { x: 87, y: 36 },
  STC: { x: 87, y: 50 },
  STCR: { x: 87, y: 64 },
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

function SlotCard({ placed, onOpen }: { placed: PlacedSlot; onOpen: (uid: number) => void }) {
  const detailsId = useId();
  const { slot, entry, weak } = placed;
  const place = slotPlaces[slot] ?? { x: 50, y: 50 };
  const classes = [styles.slot, entry ? "" : styles.emptySlot, weak ? styles.weak : ""];
  return (
    <li
      className={classes.join(" ")}
      style={{ left: `${place.x}%`, top: `${place.y}%` }}
      aria-label={slot}
      data-slot={slot}
      data-weak={weak || undefined}
    >
      {entry ? (
        <>
          <button
            type="button"
            className={styles.card}
            aria-label={`Open profile of ${entry.player.name}`}
            aria-describedby={detailsId}
            onClick={() => onOpen(entry.player.uid)}
          >
            <span className={styles.code}>
              {slot}
              {weak && <span className={styles.weakTag}> · weak</span>}
            </span>
            <span className={styles.player} title={entry.player.name}>
              {entry.player.name}
            </span>
            <span id={detailsId} className={styles.details}>
              <span className={styles.role} title={entry.ipRole.name}>
                {entry.player.age} · {entry.ipRole.name}
              </span>
              <span className={styles.pct} style={{ color: pctColour(entry.ipRole.pct) }}>
                {entry.ipRole.pct.toFixed(1)}%
              </span>
            </span>
          </button>
          <span className={styles.star}>
            <ShortlistStar uid={entry.player.uid} name={entry.player.name} />
          </span>
        </>
      ) : (
        <>
          <span className={styles.code}>{slot}</span>
          <span className={styles.player}>—</span>
        </>
      )}
    </li>
  );
}

export interface BestXiPitchProps {
  formation: Formation;
  xi: BestXi;
  gaps: GapResult;
  onOpen: (uid: number) => void;
  // The provider the XI was built with, so that the user's own roles count as played at their slots.
  fits: RoleFitService;
}

export function BestXiPitch({ formation, xi, gaps, onOpen, fits }: BestXiPitchProps) {
  const placed = placedSlots(formation, xi, fits);
  const xiLine = xiGapLine(placed);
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
          {placed.map((slot) => (
            <SlotCard key={slot.slot} placed={slot} onOpen={onOpen} />
          ))}
        </ul>
      </div>
      <section className={styles.gaps} aria-label="Gaps">
        <h3 className={styles.caption}>Gaps</h3>
        {xiLine !== null ? (
          <p className={styles.xiGaps}>{xiLine}</p>
        ) : flagged.length > 0 ? (
          <p className={styles.noGaps}>
            Every placed player fits his slot at {weakFitBelow}% or more.
          </p>
        ) : (
          <p className={styles.noGaps}>No gaps: every slot has a strong first choice and cover.</p>
        )}
        {flagged.length > 0 && (
          <>
            <p className={styles.coverCaption}>Squad cover</p>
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
          </>
        )}
      </section>
    </div>
  );
}
