// A scripted stand-in for the back end, and the store as the view tests start it: the sample
// squad connected in the team table, or two players the reader knows exactly.
import { vi } from "vitest";
import { makePlayer } from "../data/testPlayers.ts";
import { defaultFilters } from "../data/filters.ts";
import { exactKnowledge, type Player } from "../data/player.ts";
import { SampleReader } from "../data/sample.ts";
import type { QuorvaneBridge, Unlisten } from "../transport/bridge.ts";
import { appStore, sampleSource } from "./store.ts";

// Rendering whole panels in jsdom takes seconds on a busy machine.
vi.setConfig({ testTimeout: 30_000 });

export const sample = new SampleReader().getPlayers();

export function showSample(): void {
  localStorage.clear();
  appStore.setState({
    source: sampleSource(),
    filters: defaultFilters(),
    search: "",
    view: "team",
    mode: "scout",
    selectedUid: null,
    connState: "connected",
  });
}

export const knownPlayers: Player[] = [
  makePlayer(1, 12, {
    name: "Ana Arden",
    attributes: { Pace: 18, Finishing: 17 },
    ca: 150,
    pa: 175,
  }),
  makePlayer(2, 11, {
    name: "Bo Brant",
    attributes: { Tackling: 19 },
    positionFamiliarity: { DC: 18 },
  }),
];

const knowing = {
  getPlayers: () => knownPlayers,
  getKnowledge: () => exactKnowledge,
  rangeProvenance: () => "approx" as const,
};

export function showKnownPlayers(): void {
  localStorage.clear();
  appStore.setState({
    source: sampleSource(knowing),
    mode: "full",
    filters: defaultFilters(),
    shortlist: [],
    tableColumns: [],
    compareUids: [],
    compareOpen: false,
  });
}

export interface ReadScript {
  events?: [event: string, payload: unknown][];
  result?: unknown;
  // A rejection with this value instead of a result.
  error?: unknown;
}

const tick = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

// Delivers each event and the answer as a separate later callback, in the order the back end
// sends them, and only to handlers still listening, as the real transports do.
export class ScriptedBridge implements QuorvaneBridge {
  readonly log: string[] = [];
  failListen: string | null = null;
  private readonly handlers = new Map<string, Set<(payload: unknown) => void>>();

  constructor(private readonly scripts: ReadScript[]) {}

  listenerCount(): number {
    let count = 0;
    for (const set of this.handlers.values()) count += set.size;
    return count;
  }

  async listen<T>(event: string, handler: (payload: T) => void): Promise<Unlisten> {
    await tick();
    if (event === this.failListen) throw new Error(`cannot listen to ${event}`);
    this.log.push(`listen ${event}`);
    const wrapped = handler as (payload: unknown) => void;
    let set = this.handlers.get(event);
    if (!set) this.handlers.set(event, (set = new Set()));
    set.add(wrapped);
    return () => {
      this.log.push(`unlisten ${event}`);
      this.handlers.get(event)?.delete(wrapped);
    };
  }

  async invoke<T>(command: string): Promise<T> {
    this.log.push(`invoke ${command}`);
    const script = this.scripts.shift();
    if (!script) throw new Error("unscripted read");
    for (const [event, payload] of script.events ?? []) {
      await tick();
      for (const handler of [...(this.handlers.get(event) ?? [])]) handler(payload);
    }
    await tick();
    if ("error" in script) throw script.error;
    return script.result as T;
  }
}

// Local storage held in a map; `items` shows exactly what was written.

type Page = { __QUORVANE__?: QuorvaneBridge };

// The back end as the page sees it, answering each command from `answer` and noting what it was
// asked; removePageBridge takes it away again.
export function installPageBridge(answer: (command: string) => unknown): {
  calls: [string, unknown][];
} {
  const calls: [string, unknown][] = [];
  const bridge: QuorvaneBridge = {
    invoke: ((command: string, args?: unknown) => {
      calls.push([command, args]);
      return Promise.resolve(answer(command));
    }) as QuorvaneBridge["invoke"],
    listen: () => Promise.resolve(() => {}),
  };
  (window as Page).__QUORVANE__ = bridge;
  return { calls };
}

export function removePageBridge(): void {
  delete (window as Page).__QUORVANE__;
}
