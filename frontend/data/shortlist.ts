// The shortlist: players the user starred, by uid, kept across reads and restarts. A uid stays
// on the list when a new read no longer has the player, so he is back when the save is.
import { storedList } from "./userData.ts";

export const shortlistStorageKey = "quorvane.shortlist";

function isUid(entry: unknown): entry is number {
  return typeof entry === "number" && Number.isInteger(entry) && entry >= 0 && entry <= 0xffffffff;
}

const stored = storedList(shortlistStorageKey, 1, isUid);
export const loadShortlist = stored.load;
export const saveShortlist = stored.save;
