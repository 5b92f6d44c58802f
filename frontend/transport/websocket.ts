// The loopback transport's client: one WebSocket to the server that served this page. The page's
// files are public; only the socket reaches commands, and it needs the token from the page's first
// address. The page keeps the token in the tab's session storage (never a cookie: browsers send
// cookies to every port of a host) and takes it out of the address bar.
import type { QuorvaneBridge } from "./bridge";
import { columnarEvent, columnarRequest } from "./columnar";
import { RpcClient, type BackEndMessage, type InvokeMessage } from "./rpc";

export const connectionLostText = "The connection to Quorvane was lost. Is it still running?";
const tokenKey = "quorvane.loopbackToken";

export interface WebSocketLike {
  readyState: number;
  binaryType?: string;
  send(data: string): void;
  close(): void;
  onopen: ((event: unknown) => void) | null;
  onmessage: ((event: { data: unknown }) => void) | null;
  onclose: ((event: unknown) => void) | null;
  onerror: ((event: unknown) => void) | null;
}

export interface LoopbackLocation {
  protocol: string;
  host: string;
  search: string;
}

// The token from the page's address, remembered for the tab so a reload works once the address no
// longer shows it.
export function pageToken(
  location: LoopbackLocation,
  storage?: Pick<Storage, "getItem" | "setItem">,
): string | null {
  const fromUrl = new URLSearchParams(location.search).get("token");
  try {
    if (fromUrl) storage?.setItem(tokenKey, fromUrl);
    else return storage?.getItem(tokenKey) ?? null;
  } catch {
    // Storage may be unavailable; the token then lasts as long as the page.
  }
  return fromUrl;
}

// The page's address without its token, or null when it carries none. Everything else (path,
// other parameters, fragment) stays.
export function addressWithoutToken(href: string): string | null {
  const url = new URL(href);
  if (!url.searchParams.has("token")) return null;
  url.searchParams.delete("token");
  return url.toString();
}

export function socketUrl(location: LoopbackLocation, token: string | null): string {
  const scheme = location.protocol === "https:" ? "wss:" : "ws:";
  return `${scheme}//${location.host}/ws${token ? `?token=${encodeURIComponent(token)}` : ""}`;
}

const OPEN = 1;

export function createWebSocketBridge(
  url: string,
  open: (url: string) => WebSocketLike,
): QuorvaneBridge {
  let socket: WebSocketLike | null = null;
  let waiting: string[] = [];

  const connect = (): WebSocketLike => {
    const ws = open(url);
    // Compact read-batches arrive as binary messages.
    ws.binaryType = "arraybuffer";
    ws.onopen = () => {
      const queued = waiting;
      waiting = [];
      ws.send(JSON.stringify(columnarRequest));
      for (const text of queued) ws.send(text);
    };
    ws.onmessage = (event) => {
      let message: BackEndMessage;
      try {
        if (event.data instanceof ArrayBuffer) message = columnarEvent(new Uint8Array(event.data));
        else if (typeof event.data === "string") message = JSON.parse(event.data) as BackEndMessage;
        else return;
      } catch {
        return;
      }
      client.receive(message);
    };
    ws.onclose = () => {
      if (socket !== ws) return;
      socket = null;
      waiting = [];
      client.failPending(connectionLostText);
    };
    ws.onerror = () => {};
    return ws;
  };

  const client = new RpcClient((message: InvokeMessage) => {
    // A socket lost earlier (the server restarted, say) is opened again for the next command.
    if (!socket) socket = connect();
    const text = JSON.stringify(message);
    if (socket.readyState === OPEN) socket.send(text);
    else waiting.push(text);
  });
  // Opened at once so the page hears events from the start.
  socket = connect();
  return client;
}
