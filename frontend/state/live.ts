// The live source: one read of the running game through the back end's read_players command.
import { getBridge, type QuorvaneBridge } from "../transport/bridge.ts";
import {
  exactKnowledge,
  normalizePlayerRecord,
  type KnowledgeMap,
  type Player,
  type PlayerRecord,
  type PlayerSource,
  type RangeProvenance,
} from "../data/player.ts";

// The result of read_players as it arrives over the bridge. A read that could not read some
// elements of the player array says how many ("unread") of how many ("elements"). Asked with
// {players: "streamed"}, the back end answers the call that started a read with "streamed" in
// place of the list: the players are those of the read's read-batch events, `count` of them.
export interface ReadResult {
  players: PlayerRecord[] | typeof streamedPlayers;
  provenance: RangeProvenance;
  currency?: string | null;
  count?: number;
  unread?: number;
  elements?: number;
}

// What the user is told after a read that skipped elements it could not read; the command line
// writes the same line.
export function incompleteReadText(result: Pick<ReadResult, "unread" | "elements">): string | null {
  const { unread, elements } = result;
  if (typeof unread !== "number" || unread <= 0) return null;
  const of = typeof elements === "number" ? elements : unread;
  return `${unread} of ${of} elements could not be read; the list may be incomplete`;
}

export const streamedPlayers = "streamed";

export class LiveReader implements PlayerSource {
  currency = "GBP";
  private players: Player[] = [];
  // Every player this reader has read is known exactly. The uids of the lists it took join the
  // map when it is first asked, not while a long list is on its way to the screen.
  private knowledge = new Map<number, KnowledgeMap>();
  private untold: Player[][] = [];
  private provenance: RangeProvenance = "approx";
  // Set by each load: what the read could not read, for the user to be told, or null.
  incomplete: string | null = null;

  // Without a bridge the page's own is looked up when a read starts, so a page without a back
  // end fails the read instead of failing to build the source.
  constructor(private readonly bridge?: QuorvaneBridge) {}

  // With streamed, the page keeps the read's batches and streamed() gives their players once the
  // read is done (null when it did not hear the whole read): the result then need not carry them
  // again. A streamed list that does not match the result's count is not trusted; the players
  // are asked for again in full.
  async load(streamed?: () => Player[] | null): Promise<void> {
    const bridge = this.bridge ?? getBridge();
    let result = await bridge.invoke<ReadResult>(
      "read_players",
      streamed ? { players: streamedPlayers } : {},
    );
    let kept: Player[] | null = null;
    if (result.players === streamedPlayers) {
      kept = streamed?.() ?? null;
      if (kept === null || kept.length !== result.count) {
        kept = null;
        result = await bridge.invoke<ReadResult>("read_players");
      }
    }
    // Everything is worked out before anything is stored, so a malformed result leaves the
    // reader as it was.
    const players = kept ?? (result.players as PlayerRecord[]).map(normalizePlayerRecord);
    const incomplete = incompleteReadText(result);
    this.provenance = result.provenance;
    this.currency = result.currency ?? "GBP";
    this.incomplete = incomplete;
    this.adopt(players);
  }

  // The players streamed before the result arrives: known exactly, as the result will confirm,
  // so views and exports can use this source from the end of the stream on.
  adopt(players: Player[]): void {
    if (!this.untold.includes(players)) this.untold.push(players);
    this.players = players;
  }

  getPlayers(): Player[] {
    return this.players;
  }

  getKnowledge(uid: number): KnowledgeMap {
    for (const players of this.untold) {
      for (const player of players) this.knowledge.set(player.uid, exactKnowledge);
    }
    this.untold = [];
    const knowledge = this.knowledge.get(uid);
    if (!knowledge) throw new Error(`LiveReader: unknown uid ${uid}`);
    return knowledge;
  }

  rangeProvenance(): RangeProvenance {
    return this.provenance;
  }
}
