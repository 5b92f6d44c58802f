// The shell's update checker: with the bridge (the desktop window or the loopback app) it checks
// once when the shell first shows; on a page without the bridge it stays idle.
import { useEffect, useState } from "react";
import { createUpdateChecker, type UpdateChecker } from "./updateChecker";
import { bridgeUpdater } from "./updater";

export function makeUpdateChecker(win: Window | undefined = globalThis.window): UpdateChecker {
  const bridge = win?.__QUORVANE__;
  return createUpdateChecker(bridge ? bridgeUpdater(bridge) : null);
}

export function useUpdateChecker(): UpdateChecker {
  const [checker] = useState(makeUpdateChecker);
  useEffect(() => {
    void checker.checkNow();
  }, [checker]);
  return checker;
}
