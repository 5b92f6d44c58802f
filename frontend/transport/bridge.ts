// The one object through which the front end talks to the back end, whichever transport carries
// it (desktop window or loopback server).
export type Unlisten = () => void;

export interface QuorvaneBridge {
  // Resolves with the parsed JSON result; rejects with the back end's failure text as a string.
  invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T>;
  // The handler receives the parsed payload; calling the returned function stops delivery.
  listen<T = unknown>(event: string, handler: (payload: T) => void): Promise<Unlisten>;
}

declare global {
  interface Window {
    __QUORVANE__?: QuorvaneBridge;
  }
}

export function getBridge(): QuorvaneBridge {
  const bridge = globalThis.window?.__QUORVANE__;
  if (!bridge) throw new Error("The Quorvane back end is not connected to this page.");
  return bridge;
}
