// The loopback transport end to end: the served page in Chromium runs a read over a synthetic
// memory image and sees every batch, then read-done, then the result, with every record.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { join } from "node:path";
import type { BrowserContext, Page } from "playwright-core";
import { buildDir, launchBrowser, makeImage, readWithCli, serve, type Served } from "./harness";

interface PlayerRecord {
  index: number;
  uid: number;
}
interface ReadResult {
  players: PlayerRecord[];
  provenance: string;
  currency: string;
  count: number;
}
type Logged =
  | { kind: "read-progress"; payload: { phase: string; done: number; total: number } }
  | { kind: "read-batch"; payload: { players: PlayerRecord[] } }
  | { kind: "read-done"; payload: null }
  | { kind: "result"; payload: ReadResult };

describe("loopback transport in Chromium", () => {
  let image: string;
  let expected: ReadResult;
  let server: Served;
  let browser: BrowserContext;
  let page: Page;

  before(async () => {
    image = makeImage(2600, 11);
    expected = readWithCli(image) as ReadResult;
    server = await serve(["--image", image]);
    browser = await launchBrowser();
    page = browser.pages()[0] ?? (await browser.newPage());
    const response = await page.goto(server.url);
    assert.equal(response?.status(), 200);
    await page.waitForFunction(() => window.__QUORVANE__ !== undefined);
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
  });

  it("streams every batch, then read-done, then the result with every record", async () => {
    const log = await page.evaluate(async () => {
      const bridge = window.__QUORVANE__!;
      const seen: unknown[] = [];
      const stops = await Promise.all(
        ["read-progress", "read-batch", "read-done"].map((kind) =>
          bridge.listen(kind, (payload) => seen.push({ kind, payload })),
        ),
      );
      const result = await bridge.invoke("read_players");
      seen.push({ kind: "result", payload: result });
      stops.forEach((stop) => stop());
      return seen;
    });
    const logged = log as Logged[];

    assert.deepEqual(logged[0], {
      kind: "read-progress",
      payload: { phase: "scanning", done: 0, total: 0 },
    });
    const order = logged.filter((entry) => entry.kind !== "read-progress").map((e) => e.kind);
    const batches = order.filter((kind) => kind === "read-batch").length;
    assert.deepEqual(order, [...Array<string>(batches).fill("read-batch"), "read-done", "result"]);
    assert.equal(
      logged.at(-2)!.kind,
      "read-done",
      "nothing arrives between read-done and the result",
    );

    const batchPlayers = logged.flatMap((e) =>
      e.kind === "read-batch" ? [e.payload.players] : [],
    );
    batchPlayers.slice(0, -1).forEach((players) => assert.equal(players.length, 1000));
    const streamed = batchPlayers.flat();
    const result = (logged.at(-1) as { payload: ReadResult }).payload;

    assert.ok(expected.count > 2000, `the image holds ${expected.count} players`);
    assert.deepEqual(result, expected);
    assert.equal(streamed.length, result.count);
    assert.deepEqual(
      streamed.map((p) => p.uid).sort((a, b) => a - b),
      result.players.map((p) => p.uid).sort((a, b) => a - b),
    );
  });

  it("rejects an unknown command with the bridge's not-found text", async () => {
    const outcome = await page.evaluate(() =>
      window.__QUORVANE__!.invoke("no_such_command").then(
        () => "resolved",
        (error: unknown) => ({ type: typeof error, text: String(error) }),
      ),
    );
    assert.deepEqual(outcome, { type: "string", text: "command no_such_command not found" });
  });

  it("shows every player of the read in the shell's table", async () => {
    await page.getByText(`${expected.count} players`).waitFor({ timeout: 120_000 });
    await page.screenshot({ path: join(buildDir, "e2e-loopback.png") });
  });

  it("refuses a page without the token and a socket from another origin", async () => {
    const origin = new URL(server.url).origin;
    // A request without the page's cookie, as any other program on the machine would send it.
    const refused = await fetch(`${origin}/`);
    assert.equal(refused.status, 403);
    const other = await browser.newPage();
    await other.goto("about:blank");
    const opened = await other.evaluate(
      (url) =>
        new Promise<boolean>((done) => {
          const socket = new WebSocket(url);
          socket.onopen = () => done(true);
          socket.onerror = () => done(false);
        }),
      server.url.replace("http:", "ws:").replace("/?", "/ws?"),
    );
    assert.equal(opened, false);
    await other.close();
  });
});

describe("process service over loopback", () => {
  it("restarts on the same address, so the page carries on, and exits on request", async () => {
    const server = await serve();
    const browser = await launchBrowser();
    try {
      const page = browser.pages()[0] ?? (await browser.newPage());
      await page.goto(server.url);
      await page.waitForFunction(() => window.__QUORVANE__ !== undefined);
      const pid = server.process.pid;
      await page.evaluate(() => window.__QUORVANE__!.invoke("restart").catch(() => null));
      // The same process image starts again and takes over the port and token.
      const answer = await page.evaluate(async () => {
        for (let attempt = 0; attempt < 50; attempt++) {
          try {
            return await window.__QUORVANE__!.invoke("no_such_command");
          } catch (error) {
            if (String(error).includes("not found")) return String(error);
            await new Promise((wait) => setTimeout(wait, 200));
          }
        }
        return "never answered";
      });
      assert.equal(answer, "command no_such_command not found");
      assert.equal(server.process.pid, pid);
      assert.equal(server.process.exitCode, null);

      await page.evaluate(() => window.__QUORVANE__!.invoke("exit").catch(() => null));
      assert.equal(await server.exited, 0);
    } finally {
      await browser.close();
      await server.stop();
    }
  });
});
