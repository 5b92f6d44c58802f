// The main area: the screen chosen by mainAreaKind. The player view and the scout board plug in
// through the two components below; Progress and the scatter keep their place in every mode, a
// profile opened from them included.
import type { ComponentType } from "react";
import { mainAreaKind, readFailedText } from "./mainAreaKind.ts";
import { NotRunningScreen } from "./NotRunningScreen.tsx";
import { OwnPlace } from "./OwnPlace.tsx";
import { PlayerProfile } from "../profile/PlayerProfile.tsx";
import { PlayerTable } from "../table/PlayerTable.tsx";
import { ProgressView } from "../progress/ProgressView.tsx";
import { ScatterView } from "../scatter/ScatterView.tsx";
import { ScoutBoard } from "../board/ScoutBoard.tsx";
import { ReadStartupScreen } from "./StartupScreen.tsx";
import { useAppStore } from "../state/useAppStore.ts";

export const PlayerView: ComponentType = PlayerProfile;
export const ScoutBoardView: ComponentType = ScoutBoard;

export function MainArea() {
  const kind = useAppStore(mainAreaKind);
  const connError = useAppStore((state) => state.connError);
  const connect = useAppStore((state) => state.connect);
  const retry = () => void connect();

  switch (kind) {
    case "startup":
      return <ReadStartupScreen />;
    case "no-game":
    case "no-players":
      return <NotRunningScreen onRetry={retry} />;
    case "error":
      return <NotRunningScreen text={connError ?? readFailedText} onRetry={retry} />;
    case "scout-board":
      return <ScoutBoardView />;
    case "player":
      return <PlayerView />;
    case "progress":
      return (
        <OwnPlace key="progress" back="← Back to Progress" Profile={PlayerView}>
          <ProgressView />
        </OwnPlace>
      );
    case "scatter":
      return (
        <OwnPlace key="scatter" back="← Back to the scatter" Profile={PlayerView}>
          <ScatterView />
        </OwnPlace>
      );
    case "table":
      return <PlayerTable />;
  }
}
