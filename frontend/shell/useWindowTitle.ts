// Keeps the page's title, which the desktop window shows as its own, in step with the store.
import { useEffect } from "react";
import { useAppStore } from "../state/useAppStore.ts";
import { windowTitle } from "./windowTitle.ts";

export function useWindowTitle(): void {
  const title = useAppStore(windowTitle);
  useEffect(() => {
    document.title = title;
  }, [title]);
}
