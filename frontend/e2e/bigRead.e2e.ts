// A read of 70,000 players in Chromium, as a user opens the served page: the batches cross in the
// compact binary form and the answer in the streamed form, the table counts every player, a player found by name shows the fields the
// command line read for him, and the snapshot of the read lands whole in the page's IndexedDB.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import type { BrowserContext, Page } from "playwright-core";
import { launchBrowser, makeImage, readWithCli, serve, type Served } from "./harness";

interface PlayerRecord {
  uid: number;
  name: string;
  age: number;
  ca: number;
  pa: number;
}

const count = 70_000;

describe("a read of 70,000 players in Chromium", () => {
  let expected: { players: PlayerRecord[]; count: number };
  let server: Served;
  let browser: BrowserContext;
  let page: Page;
  let answerHead = "";
  let binaryBatches = 0;
  let jsonBatches = 0;

  before(async () => {
    const image = makeImage(count, 2026);
    expected = readWithCli(image) as typeof expected;
    server = await serve(["--image", image]);
    browser = await launchBrowser();
    page = browser.pages()[0] ?? (await browser.newPage());
    await page.setViewportSize({ width: 1280, height: 800 });
    page.on("websocket", (socket) =>
      socket.on("framereceived", ({ payload }) => {
        if (typeof payload !== "string") {
          if (payload.subarray(0, 4).toString("latin1") === "QRB1") binaryBatches++;
          return;
        }
        const text = payload;
        if (text.startsWith('{"type":"event","event":"read-batch"')) jsonBatches++;
        if (!answerHead && text.startsWith('{"type":"resolve"')) answerHead = text.slice(0, 200);
      }),
    );
    await page.goto(server.url);
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
  });

  it("counts every player, and the answer did not carry them again", async () => {
    assert.equal(expected.count, count);
    await page.getByText(`${count} of ${count}`).waitFor({ timeout: 600_000 });
    assert.match(answerHead, /^\{"type":"resolve","id":\d+,"value":\{"players":"streamed",/);
    assert.match(answerHead, new RegExp(`"count":${count}\\}\\}$`));
    assert.deepEqual({ binaryBatches, jsonBatches }, { binaryBatches: count / 1000, jsonBatches: 0 });
  });

  it("shows one player's fields as the command line read them", async () => {
    const player = expected.players.find((p, i) => i >= count * 0.6 && /[^ -~]/.test(p.name))!;
    await page.getByRole("searchbox", { name: "search" }).fill(player.name);
    const row = page
      .locator('[role="row"][aria-label^="Open dossier for "]', { hasText: player.name })
      .first();
    await row.waitFor({ timeout: 120_000 });
    const cells = await row.locator('[role="cell"]').allInnerTexts();
    assert.ok(cells.includes(player.name), `${player.name} in ${cells.join(" | ")}`);
    assert.ok(cells.includes(String(player.age)), `age ${player.age} in ${cells.join(" | ")}`);
  });

  it("keeps the read's snapshot whole in IndexedDB", async () => {
    const player = expected.players[count - 1]!;
    // Polled: the worker writes the record a while after the table shows.
    let found: { records: number; players: number; last: PlayerRecord } | null = null;
    for (let tries = 0; !found && tries < 1200; tries++) {
      if (tries > 0) await new Promise((wake) => setTimeout(wake, 500));
      found = await page.evaluate(
        () =>
          new Promise<{ records: number; players: number; last: PlayerRecord } | null>(
            (resolve) => {
              const open = indexedDB.open("quorvane");
              // Looking must not create the database before the page does.
              open.onupgradeneeded = () => open.transaction!.abort();
              open.onsuccess = () => {
                const db = open.result;
                if (!db.objectStoreNames.contains("snapshots")) return resolve(null);
                const all = db.transaction("snapshots").objectStore("snapshots").getAll();
                all.onsuccess = () => {
                  const records = all.result as { players: PlayerRecord[] }[];
                  const last = records.at(-1);
                  resolve(
                    last?.players.length
                      ? {
                          records: records.length,
                          players: last.players.length,
                          last: last.players.at(-1)!,
                        }
                      : null,
                  );
                };
              };
              open.onerror = () => resolve(null);
            },
          ),
      );
    }
    assert.ok(found, "no snapshot was written");
    assert.equal(found.records, 1);
    assert.equal(found.players, count);
    const { uid, name, age, ca, pa } = found.last;
    assert.deepEqual(
      { uid, name, age, ca, pa },
      {
        uid: player.uid,
        name: player.name,
        age: player.age,
        ca: player.ca,
        pa: player.pa,
      },
    );
  });
});
