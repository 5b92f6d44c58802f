// Puts window.__QUORVANE__ in place for whichever transport serves this page: the desktop window's
// message handler when present, else the loopback server's WebSocket. Import this first thing in
// the page's entry module.
import type { QuorvaneBridge } from "./bridge";
import { createWebKitBridge } from "./webkit";
import {
  addressWithoutToken,
  createWebSocketBridge,
  pageToken,
  socketUrl,
  type WebSocketLike,
} from "./websocket";

export function installTransport(win: Window = window): QuorvaneBridge | undefined {
  if (win.__QUORVANE__) return win.__QUORVANE__;
  const handler = win.webkit?.messageHandlers?.quorvane;
  if (handler) {
    win.__QUORVANE__ = createWebKitBridge(handler, win);
  } else if (win.location.protocol === "http:" || win.location.protocol === "https:") {
    let storage: Storage | undefined;
    try {
      storage = win.sessionStorage;
    } catch {
      storage = undefined;
    }
    const url = socketUrl(win.location, pageToken(win.location, storage));
    // Out of the address bar, and so out of the history, bookmarks and anything copied from it.
    const clean = addressWithoutToken(win.location.href);
    if (clean !== null) {
      try {
        win.history.replaceState(win.history.state, "", clean);
      } catch {
        // A page that cannot rewrite its address keeps working; the token just stays visible.
      }
    }
    win.__QUORVANE__ = createWebSocketBridge(
      url,
      (address) => new WebSocket(address) as unknown as WebSocketLike,
    );
  }
  return win.__QUORVANE__;
}

if (typeof window !== "undefined") installTransport();
