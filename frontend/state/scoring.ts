// The analyses of one players list that the board and the Best XI need, prepared once per list
// in the background after it arrives: every player's fit for every role (a table the Best XI,
// the coverage gaps and the value scores look up), then the scout board's rows for the whole
// list. A view that asks before they are ready has the rest finished on the spot.
import { boardRowSteps, boardRows, presortBoardRows, type BoardRow } from "../analytics/board.ts";
import { FitTable, attachFitTable } from "../analytics/fitTable.ts";
import { RoleFitProvider } from "../analytics/roleFit.ts";
import type { UserRoleDefinition } from "../analytics/userRoles.ts";
import type { Player } from "../data/player.ts";
import { runInBackground, type BackgroundJob, type BackgroundOptions } from "./background.ts";

export class ListScoring {
  // One role-fit cache for every screen, renewed with every new list of players.
  readonly provider: RoleFitProvider;
  readonly players: readonly Player[];
  readonly #job: BackgroundJob<BoardRow[]>;
  readonly #userRoles: readonly UserRoleDefinition[];
  // The table holds the built-in roles only: beside the user's own roles the analyses rate
  // each fit as they need it, so the table is left out.
  readonly #table: FitTable | null;
  #searched: { search: string; rows: BoardRow[] } | null = null;

  constructor(
    players: readonly Player[],
    userRoles: readonly UserRoleDefinition[] = [],
    background: BackgroundOptions<BoardRow[]> = {},
  ) {
    this.players = players;
    this.#userRoles = userRoles;
    const provider = (this.provider = new RoleFitProvider(userRoles));
    const table = (this.#table = userRoles.length === 0 ? new FitTable(players) : null);
    if (table) attachFitTable(provider, table);
    this.#job = runInBackground(
      (function* () {
        if (table) yield* table.fill();
        const rows = yield* boardRowSteps(players, "", provider);
        // The board opens on the best scores first.
        yield* presortBoardRows(rows, "score", "desc");
        return rows;
      })(),
      background,
    );
  }

  get ready(): boolean {
    return this.#job.done;
  }

  /** The scout board's rows for a name search; those of the whole list are prepared ahead. */
  boardRows(search: string): BoardRow[] {
    if (search === "") return this.#job.finish();
    if (this.#searched?.search !== search) {
      this.#searched = { search, rows: boardRows(this.players, search, this.provider) };
    }
    return this.#searched.rows;
  }

  /**
   * A provider for one export: it looks pcts up in this list's table, and the fits it builds for
   * every exported player go when the export is done instead of staying in the screens' cache.
   */
  exportProvider(): RoleFitProvider {
    const provider = new RoleFitProvider(this.#userRoles);
    if (this.#table) attachFitTable(provider, this.#table);
    return provider;
  }

  /** Stops the background work of a list the store has left. */
  dispose(): void {
    this.#job.cancel();
  }
}
