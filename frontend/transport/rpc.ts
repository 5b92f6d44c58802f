// The part of the bridge both transports share: numbered invokes waiting for their answer, and
// event handlers by name. A transport only moves the messages.
import { errorText } from "../data/errorText.ts";
import type { QuorvaneBridge, Unlisten } from "./bridge";

export interface InvokeMessage {
  type: "invoke";
  id: number;
  command: string;
  args: Record<string, unknown>;
}

export type BackEndMessage =
  | { type: "resolve"; id: number; value: unknown }
  | { type: "reject"; id: number; error: string }
  | { type: "event"; event: string; payload: unknown };

interface Pending {
  resolve: (value: unknown) => void;
  reject: (reason: string) => void;
}

export class RpcClient implements QuorvaneBridge {
  private nextId = 0;
  private readonly pending = new Map<number, Pending>();
  private readonly handlers = new Map<string, Set<(payload: unknown) => void>>();

  // send may throw; the invoke then fails with that text.
  constructor(private readonly send: (message: InvokeMessage) => void) {}

  invoke<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
    const id = ++this.nextId;
    return new Promise<T>((resolve, reject) => {
      this.pending.set(id, { resolve: resolve as (value: unknown) => void, reject });
      try {
        this.send({ type: "invoke", id, command, args });
      } catch (error) {
        this.pending.delete(id);
        // The bridge rejects with the back end's failure text itself, never an Error object.
        // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
        reject(errorText(error));
      }
    });
  }

  listen<T = unknown>(event: string, handler: (payload: T) => void): Promise<Unlisten> {
    let set = this.handlers.get(event);
    if (!set) {
      set = new Set();
      this.handlers.set(event, set);
    }
    // Each listen is its own subscription, even for the same function.
    const entry = (payload: unknown) => handler(payload as T);
    set.add(entry);
    return Promise.resolve(() => {
      set.delete(entry);
    });
  }

  // One message from the back end, in the order the back end sent it.
  receive(message: BackEndMessage): void {
    if (message.type === "event") {
      const set = this.handlers.get(message.event);
      if (!set) return;
      for (const handler of [...set]) {
        // A handler unlistened by an earlier one in this round no longer hears the event.
        if (!set.has(handler)) continue;
        try {
          handler(message.payload);
        } catch (error) {
          console.error(`[bridge] a ${message.event} handler failed:`, error);
        }
      }
      return;
    }
    const pending = this.pending.get(message.id);
    if (!pending) return;
    this.pending.delete(message.id);
    if (message.type === "resolve") pending.resolve(message.value);
    else pending.reject(message.error);
  }

  // The transport went away: nothing pending will ever be answered.
  failPending(text: string): void {
    const waiting = [...this.pending.values()];
    this.pending.clear();
    for (const pending of waiting) pending.reject(text);
  }
}
