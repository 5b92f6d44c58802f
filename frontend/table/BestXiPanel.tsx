// The best XI the visible players make, worked out when the panel opens and again whenever the
// list it was given changes.
import { useMemo } from "react";
import { RoleFitProvider } from "../analytics/roleFit.ts";
import { analyseGaps, buildBestXi, formation4231DmWide } from "../analytics/squad.ts";
import type { Player } from "../data/player.ts";
import { BestXiPitch } from "./BestXiPitch.tsx";
import { Dialog } from "../common/Dialog.tsx";

// Players do not change once read, so their fits stay good across openings of the panel.
const pitchProvider = new RoleFitProvider();

export function bestXiOf(players: readonly Player[]) {
  const formation = formation4231DmWide;
  return {
    formation,
    xi: buildBestXi(players, formation, pitchProvider),
    gaps: analyseGaps(players, formation, pitchProvider),
  };
}

export function BestXiPanel({
  players,
  onClose,
}: {
  players: readonly Player[];
  onClose: () => void;
}) {
  const { formation, xi, gaps } = useMemo(() => bestXiOf(players), [players]);
  return (
    <Dialog title={`Best XI — ${formation.name}`} onClose={onClose} wide>
      <BestXiPitch slots={formation.slots} xi={xi} gaps={gaps} />
    </Dialog>
  );
}
