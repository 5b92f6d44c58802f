// The one observable store of the front end and the connection flow that fills it from a live
// read. Views read it and change it only through its operations; lists and records in it are
// replaced, never edited, so views can compare old and new values by identity. What views derive
// from it (the visible players, the table's columns and order, role fits) is worked out per store
// instance and kept while its inputs are the very same values.
import { createStore, type StoreApi } from "zustand/vanilla";
import type { BoardRow } from "../analytics/board.ts";
import type { RoleFitProvider } from "../analytics/roleFit.ts";
import { userRoleDefinitions, type UserRole } from "../analytics/userRoles.ts";
import { tableColumns, type ColumnDef } from "../data/columns.ts";
import { knowledgeLookup, type Mode } from "../data/display.ts";
import { errorText } from "../data/errorText.ts";
import { defaultFilters, filterMatcher, type FilterState } from "../data/filters.ts";
import type { HistoryDiff, HistoryRead, PlayerSeries } from "../data/history.ts";
import { lowerCaseNames } from "../data/listIndex.ts";
import {
  normalizePlayerRecord,
  type Player,
  type PlayerRecord,
  type PlayerSource,
} from "../data/player.ts";
import { playerColumns } from "../data/playerColumns.ts";
import { deletePreset, loadPresets, savePreset, type FilterPreset } from "../data/presets.ts";
import { SampleReader } from "../data/sample.ts";
import { sortPlayers } from "../data/sort.ts";
import { loadShortlist, saveShortlist } from "../data/shortlist.ts";
import {
  loadColumnChoice,
  loadHiddenColumns,
  saveColumnChoice,
  saveHiddenColumns,
  type ExtraColumnKey,
  type HideableColumnKey,
} from "../data/columns.ts";
import { browserStorage, toggledEntry, type StorageLookup } from "../data/userData.ts";
import { getBridge, type QuorvaneBridge, type Unlisten } from "../transport/bridge.ts";
import { isDecodedBatch, type DecodedReadBatch } from "../transport/columnar.ts";
import { initialSort, nextSort, type TableSort } from "../data/tableSort.ts";
import { diffReads, listReads, playerSeries } from "./historyCalls.ts";
import { LiveReader } from "./live.ts";
import { reportText, type ExportFormat } from "./report.ts";
import { ListScoring } from "./scoring.ts";
import { saveSnapshotOffThread } from "./snapshotPieces.ts";
import type { Snapshot } from "./snapshots.ts";
import { SortIndexes } from "./sortIndexes.ts";
import { loadUserRoles, userRoleEdits, type UserRoleEdits } from "./userRoleStore.ts";

export type View = "player" | "team" | "nation" | "progress" | "scatter";
export type ConnState = "idle" | "connecting" | "connected" | "no-game" | "error";

export interface ReadProgress {
  phase: string;
  done: number;
  total: number;
}

export interface ReadBatch {
  players: PlayerRecord[];
}

// Where the players come from: the sample squad or a live read, with the reader that knows them
// and the currency their money is in. Replaced as a whole, so the players never belong to another
// reader than the one beside them.
export interface SourceRecord {
  kind: "sample" | "live";
  reader: PlayerSource;
  players: Player[];
  currency: string;
}

export function sampleSource(
  reader: PlayerSource = new SampleReader(),
  players: Player[] = reader.getPlayers(),
): SourceRecord {
  return { kind: "sample", reader, players, currency: "GBP" };
}

export interface AppStore {
  source: SourceRecord;
  view: View;
  mode: Mode;
  selectedUid: number | null;
  search: string;
  filters: FilterState;
  connState: ConnState;
  connError: string | null;
  progress: ReadProgress | null;
  // Shown after a live read that could not read every element of the game's player array; null
  // otherwise and once dismissed.
  readNotice: string | null;
  // Starred players by uid, kept across reads and restarts.
  shortlist: number[];
  // Columns added to the table's nine, in the order chosen; kept across restarts.
  tableColumns: ExtraColumnKey[];
  // Default columns taken off the table; kept across restarts.
  hiddenColumns: HideableColumnKey[];
  // Players ticked for comparison (at most four) and whether the comparison is open.
  compareUids: number[];
  compareOpen: boolean;
  // Named filter presets, kept across restarts.
  presets: FilterPreset[];
  // The user's own roles, rated beside the built-in ones; kept across restarts.
  userRoles: UserRole[];
  // Saves a new role (previous null) or replaces the role of that name: the problem, or null.
  saveUserRole: UserRoleEdits["saveUserRole"];
  deleteUserRole: UserRoleEdits["deleteUserRole"];
  // Adds the roles of a roles file: the problem that keeps them all out, or null.
  importUserRoles: UserRoleEdits["importUserRoles"];
  // The player table's order; the CSV export follows it.
  tableSort: TableSort;
  // Values worked out from the fields above for this store alone.
  derived: Derived;

  setView: (view: View) => void;
  setMode: (mode: Mode) => void;
  select: (uid: number | null) => void;
  // Shows a player's profile: the one way every screen opens a player.
  openProfile: (uid: number) => void;
  setSearch: (text: string) => void;
  setFilters: (filters: FilterState) => void;
  // Runs one live read; never fails to its caller.
  connect: () => Promise<void>;
  // The first read when the window opens: only while nothing has been read or chosen yet.
  connectAtStart: () => Promise<void>;
  useSample: () => void;
  dismissReadNotice: () => void;
  toggleShortlist: (uid: number) => void;
  setTableColumns: (keys: ExtraColumnKey[]) => void;
  setHiddenColumns: (keys: HideableColumnKey[]) => void;
  toggleCompare: (uid: number) => void;
  setCompare: (uids: number[]) => void;
  // Opens the comparison of the given players, or of the ticked ones when none are given.
  openCompare: (uids?: number[]) => void;
  closeCompare: () => void;
  // The profile's "Compare": adds the player to the ticked ones and opens the comparison.
  compareWith: (uid: number) => void;
  // Shows the shortlisted players in the team table.
  showShortlist: () => void;
  sortTable: (key: string) => void;
  resetTableSort: () => void;
  // Presets are read afresh from storage, so one saved by another window shows as it now stands.
  reloadPresets: () => void;
  savePreset: (name: string) => void;
  deletePreset: (name: string) => void;
  applyPreset: (name: string) => void;
  // The kept reads of the running game.
  listReads: () => Promise<HistoryRead[]>;
  diffReads: (from: number, to: number) => Promise<HistoryDiff>;
  // Null where no back end is there to ask (the sample squad in a plain page).
  playerSeries: (uid: number) => Promise<PlayerSeries> | null;
  // The report of what the store shows, in one of the export formats.
  reportText: (format: ExportFormat) => string;
}

// The comparison shows two to four players side by side.
export const compareLimits = { fewest: 2, most: 4 } as const;

export interface AppStoreOptions {
  // The page's bridge is looked up at each read unless a test hands one in.
  bridge?: () => QuorvaneBridge;
  // Given the compact batches the snapshot's players were decoded from, when all of them were.
  saveSnapshot?: (snapshot: Snapshot, compact?: readonly Uint8Array[]) => Promise<void>;
  now?: () => number;
  // Where the shortlist and the column choice are kept.
  storage?: StorageLookup;
  // Where the presets are kept; the page's local storage unless a test hands in its own.
  presetStorage?: StorageLookup;
}

// The back end's own words for a game that is not running; matched case-insensitively.
const notRunning = "not running";

export function createAppStore(options: AppStoreOptions = {}): StoreApi<AppStore> {
  const store = createStoreOnly(options);
  // A new players list starts its analyses at once, so they are ready by the time a view asks.
  store.subscribe((state, previous) => {
    if (state.source.players !== previous.source.players) {
      state.derived.scoring(state);
      state.derived.prepareSorting(state);
    }
  });
  return store;
}

function createStoreOnly(options: AppStoreOptions): StoreApi<AppStore> {
  const findBridge = options.bridge ?? getBridge;
  const save = options.saveSnapshot ?? saveSnapshotOffThread;
  const now = options.now ?? Date.now;
  const storage = options.storage ?? browserStorage;

  return createStore<AppStore>()((set, get) => {
    // Bumped by every connect and by a switch to the sample squad: a read whose answer arrives
    // after either belongs to a choice the user has already left and must not undo it.
    let generation = 0;

    async function connect(): Promise<void> {
      const mine = ++generation;
      set((state) => ({
        connState: "connecting",
        progress: { phase: "scanning", done: 0, total: 0 },
        source: { ...state.source, players: [] },
        readNotice: null,
      }));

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
      const recordSnapshot = async (players: Player[], compact: Uint8Array[] | null = null) => {
        try {
          const snapshot = { takenAt: now(), rangeProvenance: live.rangeProvenance(), players };
          await (compact?.length ? save(snapshot, compact) : save(snapshot));
        } catch {
          // The players were read; a record that cannot be kept is not worth a failed read.
        }
      };
      let snapshotAfterDone: Promise<void> = Promise.resolve();
      // The streamed players join the store at read-done, with the live reader that knows them;
      // from then on the list is the store's and never grows.
      let streamed: Player[] = [];
      // The bytes of the streamed players while every batch so far came compact, else null.
      let streamedBytes: Uint8Array[] | null = [];
      let heard: Player[] | null = null;
      // Every read opens with a "scanning" progress. A page whose request joined a read already
      // under way sees only that read's later batches: it keeps none of them and takes the
      // players from the result, which every caller of a shared read receives in full.
      let sawStart = false;

      // Every subscription is in place before the read starts, so no event of it is missed.
      try {
        if (!bridge) throw new Error("no bridge");
        unlisteners.push(
          await bridge.listen<ReadProgress>("read-progress", (payload) => {
            if (ended || mine !== generation || typeof payload !== "object" || payload === null)
              return;
            if (payload.phase === "scanning") {
              sawStart = true;
              streamed = [];
              streamedBytes = [];
            }
            set({ progress: { phase: payload.phase, done: payload.done, total: payload.total } });
          }),
        );
        unlisteners.push(
          await bridge.listen<ReadBatch | DecodedReadBatch>("read-batch", (payload) => {
            if (ended || mine !== generation || !sawStart) return;
            // A compact batch comes decoded by the transport.
            if (isDecodedBatch(payload)) {
              for (const player of payload.decoded) streamed.push(player);
              if (payload.bytes) streamedBytes?.push(payload.bytes);
              else streamedBytes = null;
              return;
            }
            streamedBytes = null;
            if (!Array.isArray(payload?.players)) return;
            for (const record of payload.players) {
              if (typeof record === "object" && record !== null) {
                streamed.push(normalizePlayerRecord(record));
              }
            }
          }),
        );
        unlisteners.push(
          await bridge.listen("read-done", () => {
            if (ended || mine !== generation || !sawStart) return;
            const players = streamed;
            const compact = streamedBytes;
            streamed = [];
            streamedBytes = [];
            heard = players;
            live.adopt(players);
            // Connected before the snapshot is written, so a result arriving meanwhile only
            // brings the currency.
            set({
              connState: "connected",
              source: { kind: "live", reader: live, players, currency: live.currency },
              selectedUid: null,
            });
            // After the first rows have been drawn.
            snapshotAfterDone = new Promise((resolve) => setTimeout(resolve, 0))
              .then(() => recordSnapshot(players, compact))
              .finally(endSubscriptions);
          }),
        );
      } catch {
        // Without all three subscriptions the read goes on unstreamed: a partial set could
        // mark the read done without its players. The command's result supplies them.
        endSubscriptions();
      }

      try {
        // Subscribed to all three events, the page keeps the batches and the answer need not
        // carry the players again.
        await live.load(unlisteners.length === 3 && !ended ? () => heard : undefined);
      } catch (error) {
        endSubscriptions();
        if (mine !== generation) return;
        const message = errorText(error);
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
        set((state) => ({
          source: { ...state.source, currency: live.currency },
          readNotice: live.incomplete,
        }));
      } else {
        const players = heard ?? live.getPlayers();
        set({
          source: { kind: "live", reader: live, players, currency: live.currency },
          connState: "connected",
          selectedUid: null,
          readNotice: live.incomplete,
        });
        await recordSnapshot(players);
      }
      endSubscriptions();
      await snapshotAfterDone;
    }

    const bridgeOrNull = (): QuorvaneBridge | null => {
      try {
        return findBridge();
      } catch {
        return null;
      }
    };
    // A page without a back end fails the call instead of throwing.
    const bridgeCall = async <T>(call: (bridge: QuorvaneBridge) => Promise<T>): Promise<T> =>
      call(findBridge());
    const presetStorage = options.presetStorage ?? browserStorage;

    return {
      source: { ...sampleSource(), players: [] },
      view: "team",
      mode: "scout",
      selectedUid: null,
      search: "",
      filters: defaultFilters(),
      connState: "idle",
      connError: null,
      progress: null,
      readNotice: null,
      shortlist: loadShortlist(storage),
      tableColumns: loadColumnChoice(storage),
      hiddenColumns: loadHiddenColumns(storage),
      compareUids: [],
      compareOpen: false,
      presets: [],
      userRoles: loadUserRoles(storage),
      ...userRoleEdits(get, set, storage, (keys) => saveColumnChoice(keys, storage)),
      tableSort: initialSort,
      derived: createDerived(),

      setView: (view) => set({ view }),
      setMode: (mode) => set({ mode }),
      select: (uid) => set({ selectedUid: uid }),
      openProfile: (uid) => set({ selectedUid: uid, view: "player" }),
      setSearch: (search) => set({ search }),
      setFilters: (filters) => set({ filters }),
      connect,
      connectAtStart: async () => {
        const state = get();
        if (state.connState === "idle" && state.source.players.length === 0) await connect();
      },
      useSample: () => {
        generation += 1;
        set({ source: sampleSource(), connState: "idle", selectedUid: null, readNotice: null });
      },
      dismissReadNotice: () => set({ readNotice: null }),
      toggleShortlist: (uid) => {
        const shortlist = toggledEntry(get().shortlist, uid);
        saveShortlist(shortlist, storage);
        set({ shortlist });
      },
      setTableColumns: (keys) => {
        saveColumnChoice(keys, storage);
        set({ tableColumns: [...keys] });
      },
      setHiddenColumns: (keys) => {
        saveHiddenColumns(keys, storage);
        set({ hiddenColumns: [...keys] });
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
      compareWith: (uid) => {
        const ticked = get().compareUids;
        const uids = ticked.includes(uid) ? ticked : [...ticked, uid].slice(-compareLimits.most);
        get().setCompare(uids);
        get().openCompare(uids);
      },
      showShortlist: () =>
        set((state) => ({ filters: { ...state.filters, shortlisted: true }, view: "team" })),
      sortTable: (key) => set((state) => ({ tableSort: nextSort(state.tableSort, key) })),
      resetTableSort: () => set({ tableSort: initialSort }),
      reloadPresets: () => set({ presets: loadPresets(presetStorage) }),
      savePreset: (name) => {
        const trimmed = name.trim();
        if (trimmed === "") return;
        savePreset(trimmed, get().filters, presetStorage);
        set({ presets: loadPresets(presetStorage) });
      },
      deletePreset: (name) => {
        deletePreset(name, presetStorage);
        set({ presets: loadPresets(presetStorage) });
      },
      applyPreset: (name) => {
        const preset = loadPresets(presetStorage).find((entry) => entry?.name === name);
        if (preset) set({ filters: preset.filters });
      },
      listReads: () => bridgeCall(listReads),
      diffReads: (from, to) => bridgeCall((bridge) => diffReads(bridge, from, to)),
      reportText: (format) => reportText(get(), format),
      playerSeries: (uid) => {
        const bridge = bridgeOrNull();
        return bridge ? playerSeries(bridge, uid) : null;
      },
    };
  });
}

// The store the application runs on.
export const appStore = createAppStore();

// Mode and shortlist matter only to the ability and shortlist filters; without a mode, abilities
// are filtered on.
export type VisibleInputs = Pick<AppStore, "filters" | "search" | "view" | "selectedUid"> &
  Partial<Pick<AppStore, "mode" | "shortlist">> & { players: Player[] };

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
  const at = new Int32Array(players.length);
  for (let i = 0; i < players.length; i++) {
    if ((names === null || names[i]!.includes(needle)) && (matches === null || matches(i))) {
      at[shown.length] = i;
      shown.push(players[i]!);
    }
  }
  shownPositions.set(shown, at.subarray(0, shown.length));
  return shown;
}

// Where each player of a filtered list stands in the whole list: the sort index picks the shown
// players out by place instead of looking each one up.
const shownPositions = new WeakMap<readonly Player[], Int32Array>();

// A function of a few inputs that answers again from the very same inputs without recomputing.
function lastAnswer<I extends object, R>(compute: (inputs: I) => R): (inputs: I) => R {
  let last: { inputs: unknown[]; answer: R } | null = null;
  return (inputs) => {
    const values = Object.values(inputs);
    if (
      last === null ||
      last.inputs.length !== values.length ||
      values.some((v, i) => v !== last!.inputs[i])
    ) {
      last = { inputs: values, answer: compute(inputs) };
    }
    return last.answer;
  };
}

// The list the table, the filter panel's counter and the export work on, for one store.
export function createVisiblePlayers(): (inputs: VisibleInputs) => Player[] {
  const visible = lastAnswer(computeVisible);
  return (state) =>
    visible({
      players: state.players,
      filters: state.filters,
      search: state.search,
      view: state.view,
      selectedUid: state.selectedUid,
      mode: state.mode,
      shortlist: state.shortlist,
    });
}

type ColumnInputs = {
  source: SourceRecord;
  tableColumns: ExtraColumnKey[];
  hiddenColumns: HideableColumnKey[];
  mode: Mode;
  fits: RoleFitProvider;
};

function computeColumns(inputs: ColumnInputs): ColumnDef[] {
  const { source, tableColumns: chosen, hiddenColumns, mode, fits } = inputs;
  return tableColumns(
    playerColumns(source.currency),
    chosen,
    { mode, knowledge: knowledgeLookup(source.reader), roleFits: fits },
    hiddenColumns,
  );
}

function computeSorted(inputs: {
  players: Player[];
  all: Player[];
  columns: ColumnDef[];
  sort: TableSort;
  indexes: SortIndexes;
}) {
  const column = inputs.columns.find((c) => c.key === inputs.sort.key) ?? inputs.columns[0];
  if (!column) return [...inputs.players];
  // The column's order of the whole list picks the shown players out in one pass.
  const index = inputs.indexes.get(inputs.all, column);
  return (
    index.sorted(inputs.players, inputs.sort.direction, shownPositions.get(inputs.players)) ??
    sortPlayers(inputs.players, column.sortVal, inputs.sort.direction)
  );
}

export interface Derived {
  visiblePlayers: (state: AppStore) => Player[];
  tableColumns: (state: AppStore) => ColumnDef[];
  sortedPlayers: (state: AppStore) => Player[];
  // The ticked players that are in the list, in the order they were ticked.
  comparedPlayers: (state: AppStore) => Player[];

  // One role-fit cache for every screen, renewed with every new list of players or of user roles.
  roleFits: (state: AppStore) => RoleFitProvider;
  // The analyses of the players list, prepared in the background when it arrives.
  scoring: (state: AppStore) => ListScoring;
  // The scout board's rows for the search text.
  boardRows: (state: AppStore) => BoardRow[];
  // Starts the sort indexes of the table's columns for the players list in the background.
  prepareSorting: (state: AppStore) => void;
}

function createDerived(): Derived {
  const visible = createVisiblePlayers();
  const columns = lastAnswer(computeColumns);
  const sorted = lastAnswer(computeSorted);
  const indexes = new SortIndexes();
  const compared = lastAnswer(({ uids, players }: { uids: number[]; players: Player[] }) =>
    uids
      .map((uid) => players.find((player) => player.uid === uid))
      .filter((player): player is Player => player !== undefined),
  );
  let current: ListScoring | null = null;
  // Renewed with every new list of players or of user roles.
  const scoring = lastAnswer<{ players: Player[]; userRoles: UserRole[] }, ListScoring>(
    ({ players, userRoles }) => {
      current?.dispose();
      current = new ListScoring(players, userRoleDefinitions(userRoles));
      return current;
    },
  );
  const derived: Derived = {
    visiblePlayers: (state) => visible({ ...state, players: state.source.players }),
    tableColumns: (state) =>
      columns({
        source: state.source,
        tableColumns: state.tableColumns,
        hiddenColumns: state.hiddenColumns,
        mode: state.mode,
        fits: derived.roleFits(state),
      }),
    sortedPlayers: (state) =>
      sorted({
        players: derived.visiblePlayers(state),
        all: state.source.players,
        columns: derived.tableColumns(state),
        sort: state.tableSort,
        indexes,
      }),
    prepareSorting: (state) => indexes.prepare(state.source.players, derived.tableColumns(state)),
    comparedPlayers: (state) =>
      compared({ uids: state.compareUids, players: state.source.players }),
    roleFits: (state) => derived.scoring(state).provider,
    scoring: (state) => scoring({ players: state.source.players, userRoles: state.userRoles }),
    boardRows: (state) => derived.scoring(state).boardRows(state.search),
  };
  return derived;
}

// Selectors for views: each answers from the store's own derived values.
export const visiblePlayers = (state: AppStore) => state.derived.visiblePlayers(state);
export const shownColumns = (state: AppStore) => state.derived.tableColumns(state);
export const sortedPlayers = (state: AppStore) => state.derived.sortedPlayers(state);
export const comparedPlayers = (state: AppStore) => state.derived.comparedPlayers(state);
export const roleFits = (state: AppStore) => state.derived.roleFits(state);
export const boardRowsOf = (state: AppStore) => state.derived.boardRows(state);
export const players = (state: AppStore) => state.source.players;
