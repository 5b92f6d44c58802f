import { describe, expect, it, vi } from "vitest";
import { RpcClient, type InvokeMessage } from "./rpc";
import {
  addressWithoutToken,
  connectionLostText,
  createWebSocketBridge,
  pageToken,
  socketUrl,
  type WebSocketLike,
} from "./websocket";
import { createWebKitBridge } from "./webkit";
import { installTransport } from "./install";

describe("RpcClient", () => {
  it("delivers events and the answer in arrival order and rejects with the plain text", async () => {
    const sent: InvokeMessage[] = [];
    const client = new RpcClient((message) => sent.push(message));
    const seen: string[] = [];
    await client.listen<{ n: number }>("read-batch", (payload) => seen.push(`batch ${payload.n}`));
    await client.listen("read-done", () => seen.push("done"));
    const read = client.invoke<{ count: number }>("read_players").then((value) => {
      seen.push(`result ${value.count}`);
    });
    const bad = client.invoke("nope", { x: 1 });
    expect(sent).toEqual([
      { type: "invoke", id: 1, command: "read_players", args: {} },
      { type: "invoke", id: 2, command: "nope", args: { x: 1 } },
    ]);

    client.receive({ type: "event", event: "read-batch", payload: { n: 1 } });
    client.receive({ type: "event", event: "read-batch", payload: { n: 2 } });
    client.receive({ type: "event", event: "read-done", payload: null });
    client.receive({ type: "resolve", id: 1, value: { count: 2 } });
    client.receive({ type: "reject", id: 2, error: "command nope not found" });
    await read;
    await expect(bad).rejects.toBe("command nope not found");
    expect(seen).toEqual(["batch 1", "batch 2", "done", "result 2"]);
  });

  it("stops delivery on unlisten, also from inside a handler of the same event", async () => {
    const client = new RpcClient(() => {});
    const calls: string[] = [];
    let unlistenSecond = () => {};
    const unlistenFirst = await client.listen("e", () => {
      calls.push("first");
      unlistenSecond();
    });
    unlistenSecond = await client.listen("e", () => calls.push("second"));
    client.receive({ type: "event", event: "e", payload: 1 });
    unlistenFirst();
    client.receive({ type: "event", event: "e", payload: 2 });
    expect(calls).toEqual(["first"]);
  });

  it("keeps delivering to other handlers when one throws", async () => {
    const client = new RpcClient(() => {});
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const calls: number[] = [];
    await client.listen("e", () => {
      throw new Error("boom");
    });
    await client.listen<number>("e", (n) => calls.push(n));
    client.receive({ type: "event", event: "e", payload: 5 });
    expect(calls).toEqual([5]);
    expect(error).toHaveBeenCalledOnce();
    error.mockRestore();
  });

  it("fails an invoke whose message cannot be sent, with that text", async () => {
    const client = new RpcClient(() => {
      throw new Error("socket gone");
    });
    await expect(client.invoke("read_players")).rejects.toBe("socket gone");
  });
});

class FakeSocket implements WebSocketLike {
  readyState = 0;
  sent: string[] = [];
  onopen: ((event: unknown) => void) | null = null;
  onmessage: ((event: { data: unknown }) => void) | null = null;
  onclose: ((event: unknown) => void) | null = null;
  onerror: ((event: unknown) => void) | null = null;
  constructor(readonly url: string) {}
  send(data: string) {
    this.sent.push(data);
  }
  close() {}
  open() {
    this.readyState = 1;
    this.onopen?.({});
  }
  deliver(message: unknown) {
    this.onmessage?.({ data: JSON.stringify(message) });
  }
  drop() {
    this.readyState = 3;
    this.onclose?.({});
  }
}

describe("WebSocket transport", () => {
  const setup = () => {
    const sockets: FakeSocket[] = [];
    const bridge = createWebSocketBridge("ws://127.0.0.1:1/ws?token=t", (url) => {
      const socket = new FakeSocket(url);
      sockets.push(socket);
      return socket;
    });
    return { sockets, bridge };
  };

  it("opens one socket at once and holds invokes until it is open", async () => {
    const { sockets, bridge } = setup();
    expect(sockets).toHaveLength(1);
    const result = bridge.invoke("reader_status");
    expect(sockets[0]!.sent).toEqual([]);
    sockets[0]!.open();
    // First the page asks for compact read-batches, then the held invoke goes out.
    expect(JSON.parse(sockets[0]!.sent[0]!)).toEqual({ type: "batches", form: "columnar" });
    expect(JSON.parse(sockets[0]!.sent[1]!)).toEqual({
      type: "invoke",
      id: 1,
      command: "reader_status",
      args: {},
    });
    sockets[0]!.deliver({ type: "resolve", id: 1, value: { pid: null, running: false } });
    await expect(result).resolves.toEqual({ pid: null, running: false });
  });

  it("fails what is pending when the socket closes and reconnects for the next command", async () => {
    const { sockets, bridge } = setup();
    sockets[0]!.open();
    const lost = bridge.invoke("read_players");
    sockets[0]!.drop();
    await expect(lost).rejects.toBe(connectionLostText);

    const next = bridge.invoke("reader_status");
    expect(sockets).toHaveLength(2);
    sockets[1]!.open();
    sockets[1]!.deliver({ type: "resolve", id: 2, value: 1 });
    await expect(next).resolves.toBe(1);
  });

  it("builds the socket address from the page and keeps the token for the tab", () => {
    const storage = new Map<string, string>();
    const store = {
      getItem: (key: string) => storage.get(key) ?? null,
      setItem: (key: string, value: string) => void storage.set(key, value),
    };
    const first = { protocol: "http:", host: "127.0.0.1:4000", search: "?token=abc123" };
    expect(pageToken(first, store)).toBe("abc123");
    const later = { protocol: "http:", host: "127.0.0.1:4000", search: "" };
    expect(pageToken(later, store)).toBe("abc123");
    expect(socketUrl(later, "abc123")).toBe("ws://127.0.0.1:4000/ws?token=abc123");
    expect(socketUrl(later, null)).toBe("ws://127.0.0.1:4000/ws");
  });

  it("takes the token out of the page's address and keeps the rest", () => {
    const cases: [string, string | null][] = [
      ["http://127.0.0.1:47291/?token=abc", "http://127.0.0.1:47291/"],
      ["http://127.0.0.1:47291/route?a=1&token=abc&b=2#top", "http://127.0.0.1:47291/route?a=1&b=2#top"],
      ["http://127.0.0.1:47291/", null],
      ["http://127.0.0.1:47291/?tokens=x", null],
    ];
    for (const [href, clean] of cases) expect(addressWithoutToken(href)).toBe(clean);
  });

  it("installs over a socket that carries the token and rewrites the address without it", () => {
    const replaced: string[] = [];
    const opened: string[] = [];
    const storage = new Map<string, string>();
    const win = {
      location: {
        protocol: "http:",
        host: "127.0.0.1:47291",
        search: "?token=abc",
        href: "http://127.0.0.1:47291/?token=abc",
      },
      history: { state: null, replaceState: (_: unknown, __: string, url: string) => replaced.push(url) },
      sessionStorage: {
        getItem: (key: string) => storage.get(key) ?? null,
        setItem: (key: string, value: string) => void storage.set(key, value),
      },
    } as unknown as Window;
    const real = globalThis.WebSocket;
    globalThis.WebSocket = class {
      constructor(url: string) {
        opened.push(url);
      }
    } as unknown as typeof WebSocket;
    try {
      expect(installTransport(win)).toBeDefined();
    } finally {
      globalThis.WebSocket = real;
    }
    expect(opened).toEqual(["ws://127.0.0.1:47291/ws?token=abc"]);
    expect(replaced).toEqual(["http://127.0.0.1:47291/"]);
    expect([...storage.values()]).toEqual(["abc"]);
  });
});

describe("WebKit transport", () => {
  it("posts invokes as JSON text and takes answers through the receive function", async () => {
    const posted: string[] = [];
    const target: Pick<Window, "__QUORVANE_RECEIVE__"> = {};
    const bridge = createWebKitBridge({ postMessage: (text) => posted.push(text) }, target);
    const payloads: unknown[] = [];
    await bridge.listen("read-done", (payload) => payloads.push(payload));
    const answer = bridge.invoke("read_players");
    expect(JSON.parse(posted[0]!)).toEqual({ type: "batches", form: "columnar" });
    expect(JSON.parse(posted[1]!)).toEqual({
      type: "invoke",
      id: 1,
      command: "read_players",
      args: {},
    });
    target.__QUORVANE_RECEIVE__!({ type: "event", event: "read-done", payload: null });
    target.__QUORVANE_RECEIVE__!({
      type: "reject",
      id: 1,
      error: "Football Manager 26 is not running",
    });
    await expect(answer).rejects.toBe("Football Manager 26 is not running");
    expect(payloads).toEqual([null]);
  });

  it("is chosen when the window offers the message handler, and never replaces a bridge", () => {
    const win = {
      webkit: { messageHandlers: { quorvane: { postMessage: () => {} } } },
      location: { protocol: "quorvane:" },
    } as unknown as Window;
    const bridge = installTransport(win);
    expect(bridge).toBeDefined();
    expect(typeof win.__QUORVANE_RECEIVE__).toBe("function");
    expect(installTransport(win)).toBe(bridge);
  });
});
