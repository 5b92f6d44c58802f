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

// The result of read_players as it arrives over the bridge.
export interface ReadResult {
  players: PlayerRecord[];
  provenance: RangeProvenance;
  currency?: string | null;
  count?: number;
}

export class LiveReader implements PlayerSource {
  currency = "GBP";
  private players: Player[] = [];
  private knowledge = new Map<number, KnowledgeMap>();
  private provenance: RangeProvenance = "approx";

  // Without a bridge the page's own is looked up when a read starts, so a page without a back
  // end fails the read instead of failing to build the source.
  constructor(private readonly bridge?: QuorvaneBridge) {}

  async load(): Promise<void> {
    const bridge = this.bridge ?? getBridge();
    const result = await bridge.invoke<ReadResult>("read_players");
    // Everything is worked out before anything is stored, so a malformed result leaves the
    // reader as it was.
    const players = result.players.map(normalizePlayerRecord);
    const knowledge = new Map(this.knowledge);
    for (const player of players) knowledge.set(player.uid, exactKnowledge);
    this.provenance = result.provenance;
    this.currency = result.currency ?? "GBP";
    this.players = players;
    this.knowledge = knowledge;
  }

  // The players streamed before the result arrives: known exactly, as the result will confirm,
  // so views and exports can use this source from the end of the stream on.
  adopt(players: Player[]): void {
    const knowledge = new Map(this.knowledge);
    for (const player of players) knowledge.set(player.uid, exactKnowledge);
    this.players = players;
    this.knowledge = knowledge;
  }

  getPlayers(): Player[] {
    return this.players;
  }

  getKnowledge(uid: number): KnowledgeMap {
    const knowledge = this.knowledge.get(uid);
    if (!knowledge) throw new Error(`LiveReader: unknown uid ${uid}`);
    return knowledge;
  }

  rangeProvenance(): RangeProvenance {
    return this.provenance;
  }
}
