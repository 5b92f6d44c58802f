// How a view opens a player's profile: through the store's openProfile, unless the shell around
// the view hands it another way (see shell/OwnPlace.tsx).
import { createContext, useContext } from "react";
import { useAppStore } from "../state/useAppStore.ts";

export const ProfileOpener = createContext<((uid: number) => void) | null>(null);

export function useOpenProfile(): (uid: number) => void {
  const open = useAppStore((state) => state.openProfile);
  return useContext(ProfileOpener) ?? open;
}
