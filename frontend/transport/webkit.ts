// The desktop window's client: invokes go to the native side through the "quorvane" script
// message handler; answers and events come back as calls of window.__QUORVANE_RECEIVE__ made on
// the window's main thread, in the order the back end produced them.
import type { QuorvaneBridge } from "./bridge";
import { base64Bytes, columnarEvent, columnarRequest } from "./columnar";
import { RpcClient, type BackEndMessage } from "./rpc";

export interface ScriptMessageHandler {
  postMessage(message: string): void;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { quorvane?: ScriptMessageHandler } };
    __QUORVANE_RECEIVE__?: (message: BackEndMessage | ColumnarMessage) => void;
  }
}

// A compact read-batch: the window can only hand over text, so its bytes come as base64.
export interface ColumnarMessage {
  type: "event";
  event: "read-batch";
  columnar: string;
}

function isColumnar(message: BackEndMessage | ColumnarMessage): message is ColumnarMessage {
  return "columnar" in message && typeof message.columnar === "string";
}

export function createWebKitBridge(
  handler: ScriptMessageHandler,
  target: Pick<Window, "__QUORVANE_RECEIVE__">,
): QuorvaneBridge {
  const client = new RpcClient((message) => handler.postMessage(JSON.stringify(message)));
  target.__QUORVANE_RECEIVE__ = (message) => {
    if (!isColumnar(message)) return client.receive(message);
    let decoded: BackEndMessage;
    try {
      decoded = columnarEvent(base64Bytes(message.columnar));
    } catch {
      return;
    }
    client.receive(decoded);
  };
  handler.postMessage(JSON.stringify(columnarRequest));
  return client;
}
