// How components observe the store: they select a narrow slice and re-render when it changes.
import { useStore } from "zustand";
import { appStore, type AppStore } from "./store.ts";

export function useAppStore<T>(selector: (state: AppStore) => T): T {
  return useStore(appStore, selector);
}
