// The best XI the visible players make, worked out when the panel opens and again whenever the
// list it was given changes.
import { useMemo } from "react";
import type { RoleFitService } from "../analytics/roleFit.ts";
import { analyseGaps, buildBestXi, formation4231DmWide } from "../analytics/squad.ts";
import type { Player } from "../data/player.ts";
import { BestXiPitch } from "./BestXiPitch.tsx";
import { Dialog } from "../common/Dialog.tsx";
import { roleFits } from "../state/store.ts";
import { useAppStore } from "../state/useAppStore.ts";

export function bestXiOf(players: readonly Player[], fits: RoleFitService) {
  const formation = formation4231DmWide;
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
  const { formation, xi, gaps } = useMemo(() => bestXiOf(players, fits), [players, fits]);
  return (
    <Dialog title={`Best XI — ${formation.name}`} onClose={onClose} wide>
      <BestXiPitch slots={formation.slots} xi={xi} gaps={gaps} />
    </Dialog>
  );
}
