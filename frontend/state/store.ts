// The one observable store of the front end and the connection flow that fills it from a live
// read. Views read it and change it only through its operations; lists and records in it are
// replaced, never edited, so views can compare old and new values by identity.
import { createStore, type StoreApi } from "zustand/vanilla";
import { getBridge, type QuorvaneBridge, type Unlisten } from "../transport/bridge.ts";
import { defaultFilters, filterMatcher, type FilterState } from "../data/filters.ts";
import { lowerCaseNames } from "../data/listIndex.ts";
import { LiveReader } from "./live.ts";
import {
  normalizePlayerRecord,
  type Player,
  type PlayerRecord,
  type PlayerSource,
} from "../data/player.ts";
import type { Mode } from "../data/display.ts";
import { SampleReader } from "../data/sample.ts";
import { saveSnapshot, type Snapshot } from "./snapshots.ts";
import { loadShortlist, saveShortlist } from "../data/shortlist.ts";
import { loadColumnChoice, saveColumnChoice, type ExtraColumnKey } from "../data/columns.ts";
import { browserStorage, toggledEntry, type StorageLookup } from "../data/userData.ts";

export type View = "player" | "team" | "nation" | "progress";
export type ConnState = "idle" | "connecting" | "connected" | "no-game" | "error";

export interface ReadProgress {
  phase: string;
  done: number;
  total: number;
}

export interface ReadBatch {
  players: PlayerRecord[];
}

export interface AppStore {
  reader: PlayerSource;
  players: Player[];
  view: View;
  mode: Mode;
  selectedUid: number | null;
  search: string;
  filters: FilterState;
  source: "sample" | "live";
  connState: ConnState;
  connError: string | null;
  progress: ReadProgress | null;
  currency: string;
  // Starred players by uid, kept across reads and restarts.
  shortlist: number[];
  // Columns added to the table's nine, in the order chosen; kept across restarts.
  tableColumns: ExtraColumnKey[];
  // Players ticked for comparison (at most four) and whether the comparison is open.
  compareUids: number[];
  compareOpen: boolean;

  setView: (view: View) => void;
  setMode: (mode: Mode) => void;
  select: (uid: number | null) => void;
  setSearch: (text: string) => void;
  setFilters: (filters: FilterState) => void;
  // Runs one live read; never fails to its caller.
  connect: () => Promise<void>;
  useSample: () => void;
  toggleShortlist: (uid: number) => void;
  setTableColumns: (keys: ExtraColumnKey[]) => void;
  toggleCompare: (uid: number) => void;
  setCompare: (uids: number[]) => void;
  // Opens the comparison of the given players, or of the ticked ones when none are given.
  openCompare: (uids?: number[]) => void;
  closeCompare: () => void;
}

// The comparison shows two to four players side by side.
export const compareLimits = { fewest: 2, most: 4 } as const;

export interface AppStoreOptions {
  // The page's bridge is looked up at each read unless a test hands one in.
  bridge?: () => QuorvaneBridge;
  saveSnapshot?: (snapshot: Snapshot) => Promise<void>;
  now?: () => number;
  // Where the shortlist and the column choice are kept.
  storage?: StorageLookup;
}

// The back end's own words for a game that is not running; matched case-insensitively.
const notRunning = "not running";

function errorMessage(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === "object" && error !== null && "message" in error) {
    const { message } = error;
    if (typeof message === "string") return message;
  }
  return String(error);
}

export function createAppStore(options: AppStoreOptions = {}): StoreApi<AppStore> {
  const findBridge = options.bridge ?? getBridge;
  const save = options.saveSnapshot ?? ((snapshot: Snapshot) => saveSnapshot(snapshot));
  const now = options.now ?? Date.now;
  const storage = options.storage ?? browserStorage;

  return createStore<AppStore>()((set, get) => {
    // Bumped by every connect and by a switch to the sample squad: a read whose answer arrives
    // after either belongs to a choice the user has already left and must not undo it.
    let generation = 0;

    async function connect(): Promise<void> {
      const mine = ++generation;
      set({
        connState: "connecting",
        progress: { phase: "scanning", done: 0, total: 0 },
        players: [],
      });

      let bridge: QuorvaneBridge | undefined;
      try {
        bridge = findBridge();
      } catch {
        // No back end on this page: the read itself fails below with the reason.
      }
      const live = new LiveReader(bridge);

      const unlisteners: Unlisten[] = [];
      let ended = false;
      const endSubscriptions = () => {
        if (ended) return;
        ended = true;
        for (const unlisten of unlisteners) {
          try {
            unlisten();
          } catch {
            // A subscription that cannot be ended delivers nothing this read still needs.
          }
        }
      };
      const recordSnapshot = async (players: Player[]) => {
        try {
          await save({ takenAt: now(), rangeProvenance: live.rangeProvenance(), players });
        } catch {
          // The players were read; a record that cannot be kept is not worth a failed read.
        }
      };
      let snapshotAfterDone: Promise<void> = Promise.resolve();
      // Every read opens with a "scanning" progress. A page whose request joined a read already
      // under way sees only that read's later batches: it keeps none of them and takes the
      // players from the result, which every caller of a shared read receives in full.
      let sawStart = false;

      // Every subscription is in place before the read starts, so no event of it is missed.
      try {
        if (!bridge) throw new Error("no bridge");
        unlisteners.push(
          await bridge.listen<ReadProgress>("read-progress", (payload) => {
            if (ended || mine !== generation || typeof payload !== "object" || payload === null) return;
            if (payload.phase === "scanning") sawStart = true;
            set({ progress: { phase: payload.phase, done: payload.done, total: payload.total } });
          }),
        );
        unlisteners.push(
          await bridge.listen<ReadBatch>("read-batch", (payload) => {
            if (ended || mine !== generation || !sawStart || !Array.isArray(payload?.players)) return;
            const arrived = payload.players
              .filter((record) => typeof record === "object" && record !== null)
              .map(normalizePlayerRecord);
            set((state) => ({ players: state.players.concat(arrived) }));
          }),
        );
        unlisteners.push(
          await bridge.listen("read-done", () => {
            if (ended || mine !== generation || !sawStart) return;
            const players = get().players;
            // Connected before the snapshot is written, so a result arriving meanwhile only
            // installs the source.
            set({ connState: "connected", source: "live", selectedUid: null });
            snapshotAfterDone = recordSnapshot(players).finally(endSubscriptions);
          }),
        );
      } catch {
        // Without all three subscriptions the read goes on unstreamed: a partial set could
        // mark the read done without its players. The command's result supplies them.
        endSubscriptions();
      }

      try {
        await live.load();
      } catch (error) {
        endSubscriptions();
        if (mine !== generation) return;
        const message = errorMessage(error);
        if (message.toLowerCase().includes(notRunning)) set({ connState: "no-game" });
        else set({ connState: "error", connError: message });
        await snapshotAfterDone;
        return;
      }

      if (mine !== generation) {
        endSubscriptions();
        await snapshotAfterDone;
        return;
      }
      if (get().connState === "connected") {
        set({ reader: live, currency: live.currency });
      } else {
        const streamed = get().players;
        const players = streamed.length > 0 ? streamed : live.getPlayers();
        set({
          reader: live,
          players,
          source: "live",
          connState: "connected",
          currency: live.currency,
          selectedUid: null,
        });
        await recordSnapshot(players);
      }
      endSubscriptions();
      await snapshotAfterDone;
    }

    return {
      reader: new SampleReader(),
      players: [],
      view: "team",
      mode: "scout",
      selectedUid: null,
      search: "",
      filters: defaultFilters(),
      source: "sample",
      connState: "idle",
      connError: null,
      progress: null,
      currency: "GBP",
      shortlist: loadShortlist(storage),
      tableColumns: loadColumnChoice(storage),
      compareUids: [],
      compareOpen: false,

      setView: (view) => set({ view }),
      setMode: (mode) => set({ mode }),
      select: (uid) => set({ selectedUid: uid }),
      setSearch: (search) => set({ search }),
      setFilters: (filters) => set({ filters }),
      connect,
      useSample: () => {
        generation += 1;
        const reader = new SampleReader();
        set({
          reader,
          players: reader.getPlayers(),
          source: "sample",
          connState: "idle",
          currency: "GBP",
          selectedUid: null,
        });
      },
      toggleShortlist: (uid) => {
        const shortlist = toggledEntry(get().shortlist, uid);
        saveShortlist(shortlist, storage);
        set({ shortlist });
      },
      setTableColumns: (keys) => {
        saveColumnChoice(keys, storage);
        set({ tableColumns: [...keys] });
      },
      toggleCompare: (uid) => {
        const ticked = get().compareUids;
        if (!ticked.includes(uid) && ticked.length >= compareLimits.most) return;
        set({ compareUids: toggledEntry(ticked, uid) });
      },
      setCompare: (uids) => set({ compareUids: uids.slice(0, compareLimits.most) }),
      openCompare: (uids) => {
        const chosen = (uids ?? get().compareUids).slice(0, compareLimits.most);
        if (chosen.length < compareLimits.fewest) return;
        set({ compareUids: chosen, compareOpen: true });
      },
      closeCompare: () => set({ compareOpen: false }),
    };
  });
}

// The store the application runs on.
export const appStore = createAppStore();

// Mode and shortlist matter only to the ability and shortlist filters; without a mode, abilities
// are filtered on.
type VisibleInputs = Pick<AppStore, "players" | "filters" | "search" | "view" | "selectedUid"> &
  Partial<Pick<AppStore, "mode" | "shortlist">>;

let lastInputs: VisibleInputs | null = null;
let lastVisible: Player[] = [];

function sameInputs(a: VisibleInputs, b: VisibleInputs): boolean {
  return (
    a.players === b.players &&
    a.filters === b.filters &&
    a.search === b.search &&
    a.view === b.view &&
    a.selectedUid === b.selectedUid &&
    a.mode === b.mode &&
    a.shortlist === b.shortlist
  );
}

function computeVisible(state: VisibleInputs): Player[] {
  if (state.view === "player" && state.selectedUid !== null) {
    const selected = state.players.find((player) => player.uid === state.selectedUid);
    if (selected) return [selected];
  }
  // Filters and search in one pass; both must hold, so the cheaper name test goes first.
  const players = state.players;
  const matches = filterMatcher(players, state.filters, {
    mode: state.mode,
    shortlist: state.shortlist,
  });
  const needle = state.search.toLowerCase();
  if (matches === null && needle === "") return players;
  const names = needle === "" ? null : lowerCaseNames(players);
  const shown: Player[] = [];
  for (let i = 0; i < players.length; i++) {
    if ((names === null || names[i]!.includes(needle)) && (matches === null || matches(i))) {
      shown.push(players[i]!);
    }
  }
  return shown;
}

// The list the table, the filter panel's counter and the export work on. Derived on demand and
// never stored; the last answer is reused while its inputs are the very same values, since
// several views ask for it on each change.
export function visiblePlayers(state: VisibleInputs): Player[] {
  if (lastInputs === null || !sameInputs(lastInputs, state)) {
    lastVisible = computeVisible(state);
    lastInputs = {
      players: state.players,
      filters: state.filters,
      search: state.search,
      view: state.view,
      selectedUid: state.selectedUid,
      mode: state.mode,
      shortlist: state.shortlist,
    };
  }
  return lastVisible;
}
