// The loopback transport end to end: the served page in Chromium runs a read over a synthetic
// memory image and sees every batch, then read-done, then the result, with every record.
import assert from "node:assert/strict";
import { chmodSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { createServer, type IncomingHttpHeaders, type Server } from "node:http";
import { connect, type AddressInfo, type Socket } from "node:net";
import { after, before, describe, it } from "node:test";
import { join } from "node:path";
import type { BrowserContext, Page } from "playwright-core";
import {
  buildDir,
  launchBrowser,
  makeImage,
  readWithCli,
  scratch,
  serve,
  type Served,
} from "./harness";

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
  // The page asked for compact batches: its transport hands them over decoded.
  | { kind: "read-batch"; payload: { decoded: { uid: number }[] } }
  | { kind: "read-done"; payload: null }
  | { kind: "result"; payload: ReadResult };

describe("loopback transport in Chromium", () => {
  let image: string;
  let expected: ReadResult;
  let server: Served;
  let browser: BrowserContext;
  let page: Page;
  let pageHeaders: Record<string, string>;

  before(async () => {
    image = makeImage(2600, 11);
    expected = readWithCli(image) as ReadResult;
    server = await serve(["--image", image]);
    browser = await launchBrowser();
    page = browser.pages()[0] ?? (await browser.newPage());
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.addInitScript(() => {
      const seen: string[] = [];
      (window as unknown as { policyViolations: string[] }).policyViolations = seen;
      document.addEventListener("securitypolicyviolation", (event) =>
        seen.push(`${event.effectiveDirective} ${event.blockedURI}`),
      );
    });
    const response = await page.goto(server.url);
    assert.equal(response?.status(), 200);
    pageHeaders = response.headers();
    await page.waitForFunction(() => window.__QUORVANE__ !== undefined);
    // The shell starts a read of its own as it opens; the reads below must not overlap it, or
    // its events would mingle with theirs.
    await page.getByText(`${expected.count} players`).waitFor({ timeout: 120_000 });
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
      e.kind === "read-batch" ? [e.payload.decoded] : [],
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

  it("runs under its content security policy, unframed and uncached", async () => {
    assert.match(pageHeaders["content-security-policy"] ?? "", /frame-ancestors 'none'/);
    assert.doesNotMatch(pageHeaders["content-security-policy"] ?? "", /unsafe-inline|unsafe-eval/);
    assert.equal(pageHeaders["x-frame-options"], "DENY");
    assert.equal(pageHeaders["cache-control"], "no-store");
    const violations = await page.evaluate(
      () => (window as unknown as { policyViolations: string[] }).policyViolations,
    );
    assert.deepEqual(violations, []);
  });

  it("keeps the token out of the address bar and out of cookies, and a reload carries on", async () => {
    assert.equal(new URL(page.url()).searchParams.has("token"), false, page.url());
    assert.deepEqual(await browser.cookies(), []);
    await page.reload();
    await page.waitForFunction(() => window.__QUORVANE__ !== undefined);
    const answer = await page.evaluate(() =>
      window.__QUORVANE__!.invoke("no_such_command").catch((error: unknown) => String(error)),
    );
    assert.equal(answer, "command no_such_command not found");
    await page.getByText(`${expected.count} players`).waitFor({ timeout: 120_000 });
  });

  it("serves the files to anyone but commands only to a socket with the token", async () => {
    const origin = new URL(server.url).origin;
    const files = await fetch(`${origin}/`);
    assert.equal(files.status, 200);
    assert.equal(files.headers.get("set-cookie"), null);
    // The page's own origin without the token, and another origin with it: both refused.
    const opens = (from: Page, url: string) =>
      from.evaluate(
        (address) =>
          new Promise<boolean>((done) => {
            const socket = new WebSocket(address);
            socket.onopen = () => done(true);
            socket.onerror = () => done(false);
          }),
        url,
      );
    assert.equal(await opens(page, `${origin.replace("http:", "ws:")}/ws`), false);
    const other = await browser.newPage();
    await other.goto("about:blank");
    assert.equal(await opens(other, server.url.replace("http:", "ws:").replace("/?", "/ws?")), false);
    await other.close();
  });

  it("gives other local servers no token and cannot be framed by them", async () => {
    const seen: IncomingHttpHeaders[] = [];
    const origin = new URL(server.url).origin;
    const neighbour: Server = createServer((request, response) => {
      seen.push(request.headers);
      response.setHeader("content-type", "text/html");
      response.end(`<!doctype html><iframe src="${origin}/" width="600" height="400"></iframe>`);
    });
    await new Promise<void>((done) => neighbour.listen(0, "127.0.0.1", done));
    try {
      const port = (neighbour.address() as AddressInfo).port;
      const other = await browser.newPage();
      const framed = other.waitForEvent("response", (response) => response.url().startsWith(origin));
      await other.goto(`http://127.0.0.1:${port}/`);
      await framed;
      await other.waitForTimeout(500);
      assert.ok(seen.length > 0);
      for (const headers of seen) assert.equal(headers.cookie, undefined);
      const loaded = await Promise.all(
        other
          .frames()
          .filter((frame) => frame !== other.mainFrame())
          .map((frame) =>
            frame.evaluate(() => window.__QUORVANE__ !== undefined).catch(() => false),
          ),
      );
      assert.deepEqual(loaded, [false]);
      await other.close();
    } finally {
      await new Promise((done) => neighbour.close(done));
    }
  });
});

describe("a stable address", () => {
  it("keeps a preset saved through quorvane serve across a restart of the server", async (t) => {
    const image = makeImage(300, 5);
    const first = await serve(["--image", image], { defaultPort: true });
    if (first.stderr().includes("in use")) {
      await first.stop();
      t.skip("another program holds Quorvane's port on this machine");
      return;
    }
    const browser = await launchBrowser();
    try {
      const page = await browser.newPage();
      await page.goto(first.url);
      await page.getByLabel("Preset name").fill("Kept across runs");
      await page.getByRole("button", { name: "Save" }).click();
      await page.getByRole("button", { name: "Apply preset: Kept across runs" }).waitFor();
      await first.stop();

      const second = await serve(["--image", image], { defaultPort: true });
      try {
        assert.equal(new URL(second.url).origin, new URL(first.url).origin);
        await page.goto(second.url);
        await page.getByRole("button", { name: "Apply preset: Kept across runs" }).waitFor();
      } finally {
        await second.stop();
      }
    } finally {
      await browser.close();
    }
  });
});

// Runs `test` in a fresh Chromium; the browser closes and the server stops however it ends.
async function inBrowser(
  server: Served,
  test: (browser: BrowserContext) => Promise<void>,
): Promise<void> {
  const browser = await launchBrowser();
  try {
    await test(browser);
  } finally {
    await browser.close();
    await server.stop();
  }
}

describe("process service over loopback", () => {
  it("restarts on the same address, so the page carries on, and exits on request", async () => {
    const server = await serve();
    await inBrowser(server, async (browser) => {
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
    });
  });
});

// The page as a user opens it, connected: the bridge answers.
async function connects(page: Page): Promise<void> {
  await page.waitForFunction(() => window.__QUORVANE__ !== undefined);
  const answer = await page.evaluate(() =>
    window.__QUORVANE__!.invoke("no_such_command").catch((error: unknown) => String(error)),
  );
  assert.equal(answer, "command no_such_command not found");
}

describe("what other programs on the machine can do to the page", () => {
  it("opens the browser on a file of the user's that leads to the page, token and all", async () => {
    // A stand-in opener that only notes what it was asked to open; the test opens it in Chromium.
    const folder = join(scratch, "opener");
    mkdirSync(folder, { recursive: true });
    const noted = join(folder, "opened.txt");
    writeFileSync(join(folder, "xdg-open"), `#!/bin/sh\nprintf '%s' "$*" > '${noted}'\n`);
    chmodSync(join(folder, "xdg-open"), 0o755);
    const runtime = join(scratch, "runtime");
    mkdirSync(runtime, { recursive: true, mode: 0o700 });
    const server = await serve([], {
      open: true,
      env: { ...process.env, PATH: `${folder}:/usr/bin:/bin`, XDG_RUNTIME_DIR: runtime },
    });
    await inBrowser(server, async (browser) => {
      let opened = "";
      for (let attempt = 0; attempt < 100 && !opened; attempt++) {
        await new Promise((wait) => setTimeout(wait, 50));
        try {
          opened = readFileSync(noted, "utf8");
        } catch {
          opened = "";
        }
      }
      assert.ok(opened.startsWith(runtime), opened);
      assert.ok(!opened.includes(new URL(server.url).searchParams.get("token")!), opened);
      const page = await browser.newPage();
      await page.goto(`file://${opened}`);
      await page.waitForURL((url) => url.origin === new URL(server.url).origin);
      await connects(page);
    });
  });

  it("loads and connects under 8 KiB of cookies other servers set for 127.0.0.1", async () => {
    const server = await serve();
    await inBrowser(server, async (browser) => {
      const origin = new URL(server.url).origin;
      await browser.addCookies(
        Array.from({ length: 48 }, (_, i) => ({
          name: `other${i}`,
          value: "v".repeat(160),
          url: origin,
        })),
      );
      const page = await browser.newPage();
      const response = await page.goto(server.url);
      assert.equal(response?.status(), 200);
      await connects(page);
    });
  });

  it("loads and connects while another program holds 128 kept-alive and 300 slow sockets", async () => {
    const server = await serve();
    const port = Number(new URL(server.url).port);
    const request = `GET / HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n\r\n`;
    const open = () =>
      new Promise<Socket>((done) => {
        const socket = connect(port, "127.0.0.1", () => done(socket));
        socket.on("error", () => undefined);
        socket.on("data", () => undefined);
      });
    const kept: Socket[] = [];
    const slow: Socket[] = [];
    for (let i = 0; i < 128; i++) {
      const socket = await open();
      socket.write(request);
      kept.push(socket);
    }
    for (let i = 0; i < 300; i++) {
      const socket = await open();
      socket.write(`GET / HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nX-Slow: `);
      slow.push(socket);
    }
    // Each keeps its place as long as it can: a request every second, or one more header byte.
    const send = (sockets: Socket[], bytes: string) =>
      sockets.filter((socket) => !socket.destroyed).forEach((socket) => socket.write(bytes));
    const holding = setInterval(() => {
      send(kept, request);
      send(slow, "a");
    }, 1000);
    const browser = await launchBrowser();
    try {
      const page = await browser.newPage();
      const response = await page.goto(server.url);
      assert.equal(response?.status(), 200);
      await connects(page);
    } finally {
      clearInterval(holding);
      [...kept, ...slow].forEach((socket) => socket.destroy());
      await browser.close();
      await server.stop();
    }
  });
});
