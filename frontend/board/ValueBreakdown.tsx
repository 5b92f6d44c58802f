// One player's Value Score explained step by step, in a window over the board.
import type { BoardRow } from "../analytics/board.ts";
import { costPerUnit } from "../analytics/valuation.ts";
import { formatMoney } from "../data/money.ts";
import { badgeToneStyle, lockedBadgeTexts, scoreStyle, wholeScore } from "./boardStyle.ts";
import { Dialog } from "../common/Dialog.tsx";
import styles from "./ValueBreakdown.module.css";

function perUnit(amount: number | null, currency: string): string {
  return amount === null ? "—" : formatMoney(Math.round(amount), currency);
}

export interface ValueBreakdownProps {
  row: BoardRow;
  currency: string;
  onClose: () => void;
  returnFocus?: () => void;
}

export function ValueBreakdown({ row, currency, onClose, returnFocus }: ValueBreakdownProps) {
  const { player, result } = row;
  const score = result.dataComplete ? result.score : null;
  const look = scoreStyle(score);
  const cost = costPerUnit(player);
  return (
    <Dialog title={player.name} onClose={onClose} returnFocus={returnFocus}>
      <div className={styles.scorePanel} style={{ background: look.background }}>
        <div className={styles.caption}>Value Score</div>
        {score !== null ? (
          <div className={styles.bigScore}>
            <span style={{ color: look.colour }}>{wholeScore(score)}</span>
            <span className={styles.outOf}>/100</span>
          </div>
        ) : (
          <div className={styles.pendingLarge}>value data pending</div>
        )}
      </div>

      {row.badges.length > 0 && (
        <section className={styles.section}>
          <h3 className={styles.caption}>Badges</h3>
          {row.badges.map((badge) => {
            const tone = badgeToneStyle(badge.tone);
            return (
              <p
                key={badge.id}
                className={styles.badgeLine}
                style={{
                  background: tone.background,
                  color: tone.colour,
                  borderColor: tone.border,
                }}
              >
                {badge.label} — {badge.why}
              </p>
            );
          })}
        </section>
      )}

      {row.lockedBadges.length > 0 && (
        <section className={styles.section}>
          <h3 className={styles.caption}>Needs more data</h3>
          {row.lockedBadges.map((id) => (
            <p key={id} className={styles.locked}>
              {lockedBadgeTexts[id] ?? id}
            </p>
          ))}
        </section>
      )}

      <section className={styles.section}>
        <h3 className={styles.caption}>Value Score breakdown</h3>
        <table className={styles.breakdown}>
          <tbody>
            {result.breakdown.map((line) => (
              <tr key={line.label}>
                <th scope="row">{line.label}</th>
                <td>{String(line.value)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </section>

      <section className={styles.section}>
        <h3 className={styles.caption}>Cost per unit</h3>
        <div className={styles.costs}>
          <span>£ per CA point: {perUnit(cost.perCaPoint, currency)}</span>
          <span>£ per PA headroom: {perUnit(cost.perPaHeadroom, currency)}</span>
        </div>
      </section>
    </Dialog>
  );
}
