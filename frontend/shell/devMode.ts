// Developer mode shows the sample-data switch in the header. It is read once, when the shell
// starts: from the page address (?dev=1) or from a non-empty local-storage value.
export const devModeStorageKey = "quorvane.dev";

export function readDevMode(
  search: string = globalThis.location?.search ?? "",
  storage: () => Pick<Storage, "getItem"> | undefined = () => globalThis.localStorage,
): boolean {
  try {
    if (new URLSearchParams(search).get("dev") === "1") return true;
    const stored = storage()?.getItem(devModeStorageKey);
    return typeof stored === "string" && stored !== "";
  } catch {
    return false;
  }
}
