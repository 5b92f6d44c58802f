// The desktop window's client: invokes go to the native side through the "quorvane" script
// message handler; answers and events come back as calls of window.__QUORVANE_RECEIVE__ made on
// the window's main thread, in the order the back end produced them.
import type { QuorvaneBridge } from "./bridge";
import { RpcClient, type BackEndMessage } from "./rpc";

export interface ScriptMessageHandler {
  postMessage(message: string): void;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { quorvane?: ScriptMessageHandler } };
    __QUORVANE_RECEIVE__?: (message: BackEndMessage) => void;
  }
}

export function createWebKitBridge(
  handler: ScriptMessageHandler,
  target: Pick<Window, "__QUORVANE_RECEIVE__">,
): QuorvaneBridge {
  const client = new RpcClient((message) => handler.postMessage(JSON.stringify(message)));
  target.__QUORVANE_RECEIVE__ = (message) => client.receive(message);
  return client;
}
