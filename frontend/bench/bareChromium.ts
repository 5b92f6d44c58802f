// Debian's Chromium driven through its DevTools pipe with nothing else listening. Playwright
// enables the network domain of every page it drives, and Chromium then copies every WebSocket
// frame into the DevTools stream on the page's own thread: tens of megabytes of a large read,
// measured as if the page spent them. Figures of the read path are taken through this instead.
import { spawn, type ChildProcess } from "node:child_process";
import { mkdtempSync } from "node:fs";
import { join } from "node:path";
import type { Readable, Writable } from "node:stream";
import { chromiumArgs, chromiumPath, scratch } from "../e2e/harness";

interface Reply {
  id?: number;
  result?: unknown;
  error?: { message: string };
  method?: string;
}

export interface BarePage {
  send<T = unknown>(method: string, params?: Record<string, unknown>): Promise<T>;
  // A page expression's value (awaited when it is a promise).
  evaluate<T = unknown>(expression: string): Promise<T>;
  // Polls the expression until it is truthy; its value.
  waitFor<T = unknown>(expression: string, limitMs?: number): Promise<T>;
  close(): Promise<void>;
}

export async function openBarePage(width = 1280, height = 800): Promise<BarePage> {
  const child: ChildProcess = spawn(
    chromiumPath,
    [
      "--headless",
      ...chromiumArgs,
      "--remote-debugging-pipe",
      `--user-data-dir=${mkdtempSync(join(scratch, "bare-"))}`,
      `--window-size=${width},${height}`,
      "about:blank",
    ],
    { stdio: ["ignore", "ignore", "ignore", "pipe", "pipe"] },
  );
  const input = child.stdio[3] as Writable;
  const output = child.stdio[4] as Readable;
  let nextId = 0;
  const waiting = new Map<
    number,
    { done: (value: unknown) => void; fail: (error: Error) => void }
  >();
  let pending = "";
  output.on("data", (chunk: Buffer) => {
    pending += chunk.toString("utf8");
    let end: number;
    while ((end = pending.indexOf("\0")) >= 0) {
      const reply = JSON.parse(pending.slice(0, end)) as Reply;
      pending = pending.slice(end + 1);
      const entry = reply.id === undefined ? undefined : waiting.get(reply.id);
      if (!entry) continue;
      waiting.delete(reply.id!);
      if (reply.error) entry.fail(new Error(reply.error.message));
      else entry.done(reply.result);
    }
  });
  const raw = <T>(method: string, params: Record<string, unknown> = {}, sessionId?: string) =>
    new Promise<T>((done, fail) => {
      const id = ++nextId;
      waiting.set(id, { done: done as (value: unknown) => void, fail });
      input.write(
        JSON.stringify({ id, method, params, ...(sessionId ? { sessionId } : {}) }) + "\0",
      );
    });

  let targetId: string | undefined;
  for (let tries = 0; !targetId && tries < 100; tries++) {
    const { targetInfos } = await raw<{ targetInfos: { targetId: string; type: string }[] }>(
      "Target.getTargets",
    );
    targetId = targetInfos.find((target) => target.type === "page")?.targetId;
    if (!targetId) await new Promise((wake) => setTimeout(wake, 100));
  }
  if (!targetId) throw new Error("Chromium opened no page");
  const { sessionId } = await raw<{ sessionId: string }>("Target.attachToTarget", {
    targetId,
    flatten: true,
  });
  const send = <T>(method: string, params: Record<string, unknown> = {}) =>
    raw<T>(method, params, sessionId);
  await send("Emulation.setDeviceMetricsOverride", {
    width,
    height,
    deviceScaleFactor: 1,
    mobile: false,
  });
  const evaluate = async <T>(expression: string): Promise<T> => {
    const answer = await send<{ result: { value: T }; exceptionDetails?: { text: string } }>(
      "Runtime.evaluate",
      { expression, awaitPromise: true, returnByValue: true },
    );
    if (answer.exceptionDetails) throw new Error(answer.exceptionDetails.text);
    return answer.result.value;
  };
  return {
    send,
    evaluate,
    waitFor: async <T>(expression: string, limitMs = 600_000): Promise<T> => {
      const deadline = Date.now() + limitMs;
      for (;;) {
        const value = await evaluate<T>(expression);
        if (value) return value;
        if (Date.now() > deadline) throw new Error(`timed out waiting for ${expression}`);
        await new Promise((wake) => setTimeout(wake, 50));
      }
    },
    close: async () => {
      child.kill("SIGTERM");
      await new Promise((done) => child.once("exit", done));
    },
  };
}

// Installed before the page's own scripts: the page's clock when the first table row appeared.
export const firstRowProbe = `new MutationObserver((_, observer) => {
  if (document.querySelector('[role="row"][aria-label^="Open dossier for "]')) {
    window.__firstRowAt = performance.now();
    observer.disconnect();
  }
}).observe(document, { subtree: true, childList: true });`;

// Opens url on a fresh page with the probe in place; the page's time from navigation to the
// first table row, in ms.
export async function firstRowAfterOpening(page: BarePage, url: string): Promise<number> {
  await page.send("Page.enable");
  await page.send("Page.addScriptToEvaluateOnNewDocument", { source: firstRowProbe });
  await page.send("Page.navigate", { url });
  return page.waitFor<number>("window.__firstRowAt");
}
