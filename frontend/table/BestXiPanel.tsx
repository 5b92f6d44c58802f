// The best XI the visible players make in the chosen formation, worked out when the panel opens
// and again whenever the list it was given or the formation changes. A card opens its player's
// profile.
import { useId, useMemo, useState } from "react";
import { formationChoices, formation4231DmWide, type Formation } from "../analytics/formations.ts";
import type { RoleFitService } from "../analytics/roleFit.ts";
import { analyseGaps, buildBestXi } from "../analytics/squad.ts";
import type { Player } from "../data/player.ts";
import { BestXiPitch } from "./BestXiPitch.tsx";
import { Dialog } from "../common/Dialog.tsx";
import { roleFits } from "../state/store.ts";
import { useAppStore } from "../state/useAppStore.ts";
import styles from "./BestXiPanel.module.css";

export function bestXiOf(
  players: readonly Player[],
  fits: RoleFitService,
  formation: Formation = formation4231DmWide,
) {
  return {
    formation,
    xi: buildBestXi(players, formation, fits),
    gaps: analyseGaps(players, formation, fits),
  };
}

export function BestXiPanel({
  players,
  onClose,
}: {
  players: readonly Player[];
  onClose: () => void;
}) {
  // The store's role fits: kept across openings of the panel while the players stay the same.
  const fits = useAppStore(roleFits);
  const open = useAppStore((s) => s.openProfile);
  const [chosen, setChosen] = useState(formationChoices[0]!.label);
  const choiceId = useId();
  const formation =
    formationChoices.find((choice) => choice.label === chosen)?.formation ?? formation4231DmWide;
  const { xi, gaps } = useMemo(
    () => bestXiOf(players, fits, formation),
    [players, fits, formation],
  );
  const openProfile = (uid: number) => {
    open(uid);
    onClose();
  };
  return (
    <Dialog title={`Best XI — ${formation.name}`} onClose={onClose} wide>
      <div className={styles.choice}>
        <label htmlFor={choiceId}>Formation</label>
        <select id={choiceId} value={chosen} onChange={(event) => setChosen(event.target.value)}>
          {formationChoices.map((choice) => (
            <option key={choice.label} value={choice.label}>
              {choice.label}
            </option>
          ))}
        </select>
      </div>
      <BestXiPitch formation={formation} xi={xi} gaps={gaps} onOpen={openProfile} fits={fits} />
    </Dialog>
  );
}
