// Two to four players side by side: their radar of the attributes that matter for their
// positions, then one row per fact with the best value of each row marked; the names row stays
// in view while the rows scroll. Opened from ticked table rows or from a profile.
import { useMemo, type ReactNode } from "react";
import {
  comparisonSections,
  radarAxes,
  radarValues,
  shownAttribute,
  type CompareCell,
} from "../analytics/compare.ts";
import { attributeLabels, bandColour, knowledgeLookup } from "../data/display.ts";
import type { Player } from "../data/player.ts";
import { Dialog } from "../common/Dialog.tsx";
import { RadarChart, seriesStyles } from "./RadarChart.tsx";
import styles from "./ComparisonDialog.module.css";
import { roleFits } from "../state/store.ts";
import { useAppStore } from "../state/useAppStore.ts";

export interface ComparisonDialogProps {
  // Actions shown under the title, such as the CSV export of the compared players.
  actions?: ReactNode;
}

function Cell({ cell }: { cell: CompareCell }) {
  return (
    <td
      className={cell.best ? `${styles.value} ${styles.best}` : styles.value}
      style={cell.band ? { color: bandColour[cell.band] } : undefined}
      title={cell.note}
    >
      {cell.display}
      {cell.best && <span className="visually-hidden"> (best)</span>}
    </td>
  );
}

export function ComparisonDialog({ actions }: ComparisonDialogProps) {
  const open = useAppStore((s) => s.compareOpen);
  const uids = useAppStore((s) => s.compareUids);
  const players = useAppStore((s) => s.source.players);
  const mode = useAppStore((s) => s.mode);
  const currency = useAppStore((s) => s.source.currency);
  const reader = useAppStore((s) => s.source.reader);
  const close = useAppStore((s) => s.closeCompare);
  const provider = useAppStore(roleFits);

  const compared = useMemo(
    () =>
      uids
        .map((uid) => players.find((player) => player.uid === uid))
        .filter((player): player is Player => player !== undefined),
    [uids, players],
  );
  const knowledge = useMemo(() => knowledgeLookup(reader), [reader]);
  const sections = useMemo(
    () => comparisonSections(compared, { mode, currency, knowledge, provider }),
    [compared, mode, currency, knowledge, provider],
  );
  const axes = useMemo(() => radarAxes(compared), [compared]);
  const series = useMemo(
    () =>
      compared.map((player, i) => {
        const values = radarValues(player, axes, { mode, knowledge });
        return {
          name: player.name,
          ...seriesStyles[i % seriesStyles.length]!,
          points: axes.attributes.map((name, axis) => {
            const shown = shownAttribute({ mode, knowledge }, player, name);
            return { value: values[axis] ?? null, display: shown.display, note: shown.note };
          }),
        };
      }),
    [compared, axes, mode, knowledge],
  );

  if (!open || compared.length === 0) return null;

  return (
    <Dialog title="Compare players" onClose={close} wide>
      <div className={styles.top}>
        <RadarChart spokes={axes.attributes.map((name) => attributeLabels[name])} series={series} />
        <div className={styles.aside}>
          <p className={styles.note}>
            Attributes for {axes.label}, on the 1–20 scale
            {mode === "scout"
              ? "; scouted ranges sit at their middle, unscouted values are left out"
              : ""}
            . Rest the pointer on a point for its value. The best value of each row is marked ▲.
          </p>
          {actions}
        </div>
      </div>
      <table className={styles.table}>
        <colgroup>
          <col className={styles.labelColumn} />
          {compared.map((player) => (
            <col key={player.uid} />
          ))}
        </colgroup>
        <thead className={styles.names}>
          <tr>
            <th scope="col" className={styles.corner}>
              <span className="visually-hidden">Attribute</span>
            </th>
            {compared.map((player, i) => (
              <th key={player.uid} scope="col" className={styles.player}>
                <span
                  className={styles.swatch}
                  style={{ background: seriesStyles[i % seriesStyles.length]!.colour }}
                  aria-hidden="true"
                />
                {player.name}
              </th>
            ))}
          </tr>
        </thead>
        {sections.map((section) => (
          <tbody key={section.title}>
            <tr>
              <th scope="rowgroup" colSpan={compared.length + 1} className={styles.section}>
                {section.title}
              </th>
            </tr>
            {section.rows.map((row) => (
              <tr key={row.key}>
                <th scope="row" className={styles.label}>
                  {row.label}
                </th>
                {row.cells.map((cell, i) => (
                  <Cell key={compared[i]!.uid} cell={cell} />
                ))}
              </tr>
            ))}
          </tbody>
        ))}
      </table>
    </Dialog>
  );
}
