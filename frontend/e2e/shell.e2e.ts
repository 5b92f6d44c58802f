// The shell in Debian's Chromium against `quorvane serve`: start-up and not-running screens,
// the table and filter panel over a streamed read, presets across a reload, export through the
// clipboard and through the file fallback, and developer mode's sample squad.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { after, before, describe, it } from "node:test";
import type { BrowserContext, Page } from "playwright-core";
import { launchBrowser, makeImage, readWithCli, serve, type Served } from "./harness";

const chipName = (code: string) => `${code}: click to cycle off → include → exclude`;
const readTimeout = 180_000;

// Every text any status line showed, in order, kept by the page from its first moment.
function recordStatusTexts() {
  const seen: string[] = [];
  (window as unknown as { statusTexts: string[] }).statusTexts = seen;
  new MutationObserver(() => {
    for (const element of document.querySelectorAll('[role="status"]')) {
      const text = element.textContent ?? "";
      if (seen.at(-1) !== text) seen.push(text);
    }
  }).observe(document, { subtree: true, childList: true, characterData: true });
}

async function openShell(browser: BrowserContext, url: string): Promise<Page> {
  const page = await browser.newPage();
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.addInitScript(recordStatusTexts);
  await page.goto(url);
  return page;
}

async function counter(page: Page): Promise<string> {
  return (await page.getByText(/^\d+ of \d+$/).textContent()) ?? "";
}

describe("shell without a game", () => {
  let server: Served;
  let browser: BrowserContext;

  before(async () => {
    server = await serve();
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    await server?.stop();
  });

  it("looks for the game from the first frame, then shows the not-running screen, and Retry reads again", async () => {
    const page = await openShell(browser, server.url);
    await page.getByRole("heading", { name: "Football Manager 26 isn’t running" }).waitFor();
    await page.getByText("Loading…").waitFor({ state: "detached" });
    const seen = await page.evaluate(
      () => (window as unknown as { statusTexts: string[] }).statusTexts,
    );
    // The start-up screen says what it does from its first frame; once the read has failed,
    // "Loading…" holds the rest of the overlay's time.
    assert.equal(seen[0], "Locating squad data…");
    assert.deepEqual(seen.slice(1), ["Loading…"], `statuses: ${seen.join(" | ")}`);
    await page
      .getByText(
        "Start FM26 and load your save, then retry. Quorvane reads the live save in memory — it never edits it.",
      )
      .waitFor();
    assert.equal(await page.getByText("● Not connected").count(), 1);

    await page.evaluate(
      () => ((window as unknown as { statusTexts: string[] }).statusTexts.length = 0),
    );
    await page.getByRole("button", { name: "Retry connection" }).click();
    await page.getByRole("button", { name: "Retry connection" }).waitFor();
    const retried = await page.evaluate(
      () => (window as unknown as { statusTexts: string[] }).statusTexts,
    );
    assert.ok(
      retried.includes("Locating squad data…"),
      `statuses after retry: ${retried.join(" | ")}`,
    );
    await page.close();
  });
});

describe("shell over a streamed read", () => {
  let image: string;
  let total: number;
  let server: Served;
  let browser: BrowserContext;
  let page: Page;

  before(async () => {
    image = makeImage(2600, 11);
    total = (readWithCli(image) as { count: number }).count;
    server = await serve(["--image", image]);
    browser = await launchBrowser();
    page = await openShell(browser, server.url);
    await page.getByText(`${total} players`).waitFor({ timeout: readTimeout });
  });
  after(async () => {
    await browser?.close();
    await server?.stop();
  });

  it("counted the read from the first frame to the full table", async () => {
    const seen = await page.evaluate(
      () => (window as unknown as { statusTexts: string[] }).statusTexts,
    );
    assert.equal(seen[0], "Locating squad data…");
    assert.ok(!seen.includes("Loading…"), `statuses: ${seen.join(" | ")}`);
    const counted = seen.filter((text) => /^Reading players… [\d,]+ \/ [\d,]+$/.test(text));
    assert.ok(counted.length > 0, `statuses: ${seen.join(" | ")}`);
    // The read counts array elements, decoys included, so its total is at least the players.
    const totals = new Set(
      counted.map((text) => Number(text.split(" / ")[1]!.replaceAll(",", ""))),
    );
    assert.equal(totals.size, 1);
    assert.ok([...totals][0]! >= total);
    assert.equal(await counter(page), `${total} of ${total}`);
    assert.equal(await page.getByText("● Live save").count(), 1);
  });

  it("narrows the counter by search, chips, ranges and an attribute bound", async () => {
    const search = page.getByRole("searchbox", { name: "search" });
    await search.fill("an");
    const searched = await counter(page);
    const narrowed = Number(searched.split(" ")[0]);
    assert.ok(narrowed > 0 && narrowed < total, searched);
    const rows = page.getByRole("row", { name: /^Open dossier for / });
    for (const label of await rows.evaluateAll((all) =>
      all.map((row) => row.getAttribute("aria-label")),
    )) {
      assert.match(label!.toLowerCase(), /an/);
    }
    await search.fill("");

    const steps: [string, () => Promise<void>][] = [
      ["DC included", () => page.getByRole("button", { name: chipName("DC") }).click()],
      [
        "strong left foot",
        () => page.getByTitle("Strong left foot: click to cycle off → include → exclude").click(),
      ],
      ["age at most 28", () => page.getByLabel("Age maximum").fill("28")],
      ["Pace at least 8", () => page.getByLabel("Pace ≥").fill("8")],
    ];
    let last = total;
    for (const [what, step] of steps) {
      await step();
      const shown = Number((await counter(page)).split(" ")[0]);
      assert.ok(shown <= last, `${what}: ${shown} after ${last}`);
      last = shown;
    }
    assert.ok(last < total, "the filters narrowed the list");
    assert.equal(await page.locator("[aria-label='Filter panel'] >> text=/^4$/").count(), 1);
  });

  it("keeps a saved preset across a reload and applies it", async () => {
    const filtered = await counter(page);
    await page.getByLabel("Preset name").fill("Left-footed DCs");
    await page.getByRole("button", { name: "Save" }).click();
    await page.reload();
    await page.getByText(`${total} players`).waitFor({ timeout: readTimeout });
    assert.equal(await counter(page), `${total} of ${total}`);
    await page.getByRole("button", { name: "Apply preset: Left-footed DCs" }).click();
    assert.equal(await counter(page), filtered);
    await page.getByRole("button", { name: "Clear all filters" }).click();
  });

  it("exports JSON and MD through the clipboard", async () => {
    await browser.grantPermissions(["clipboard-read", "clipboard-write"], {
      origin: new URL(server.url).origin,
    });
    await page.getByRole("searchbox", { name: "search" }).fill("an");
    const shown = Number((await counter(page)).split(" ")[0]);
    await page.getByRole("button", { name: "JSON" }).click();
    await page.getByRole("button", { name: "Copied ✓" }).waitFor();
    const json = JSON.parse(await page.evaluate(() => navigator.clipboard.readText())) as {
      meta: { app: string; scope: string };
      players: unknown[];
    };
    assert.equal(json.meta.app, "Quorvane");
    assert.equal(json.players.length, shown);
    await page.getByRole("button", { name: "JSON" }).waitFor();
    await page.getByRole("button", { name: "MD" }).click();
    await page.getByRole("button", { name: "Copied ✓" }).waitFor();
    const markdown = await page.evaluate(() => navigator.clipboard.readText());
    assert.match(markdown, /^<!-- promptPreamble: /);
    assert.match(markdown, new RegExp(`\\*\\*Players:\\*\\* ${shown} `));
    await page.getByRole("searchbox", { name: "search" }).fill("");
  });

  it("saves the export as a file when the clipboard refuses, and says Saved ✓", async () => {
    const refused = await openShell(browser, server.url);
    await refused.evaluate(() => {
      navigator.clipboard.writeText = () =>
        Promise.reject(new DOMException("Write permission denied.", "NotAllowedError"));
    });
    await refused.getByText(`${total} players`).waitFor({ timeout: readTimeout });
    for (const [button, file] of [
      ["JSON", "quorvane-export.json"],
      ["MD", "quorvane-export.md"],
    ] as const) {
      const download = refused.waitForEvent("download");
      const caption = refused.getByRole("button", { name: "Saved ✓" }).waitFor();
      await refused.getByRole("button", { name: button }).click();
      const [saved] = await Promise.all([download, caption]);
      assert.equal(saved.suggestedFilename(), file);
      const text = readFileSync(await saved.path(), "utf8");
      assert.ok(button === "JSON" ? text.startsWith("{") : text.startsWith("<!-- promptPreamble"));
      assert.equal(await refused.getByRole("button", { name: "Copied ✓" }).count(), 0);
      await refused.getByRole("button", { name: "JSON" }).waitFor();
    }
    await refused.close();
  });

  it("switches to the sample squad in developer mode", async () => {
    const dev = await openShell(browser, `${server.url}&dev=1`);
    await dev.getByText(`${total} players`).waitFor({ timeout: readTimeout });
    await dev.getByRole("button", { name: "Use sample data" }).click();
    assert.equal(await counter(dev), "18 of 18");
    await dev.getByText("● Not connected").waitFor();
    await dev.close();
  });
});

describe("shell with 70,000 players", () => {
  it("keeps about 40 row elements in the page wherever the list is scrolled", async () => {
    const image = makeImage(70_000, 7);
    const server = await serve(["--image", image]);
    const browser = await launchBrowser();
    try {
      const page = await openShell(browser, server.url);
      await page.getByText(/^7\d{4} of 7\d{4}$/).waitFor({ timeout: 2 * readTimeout });
      const list = page.getByRole("table", { name: "player list" }).getByRole("rowgroup").nth(1);
      for (const where of [0.5, 1]) {
        await list.evaluate((element, fraction) => {
          element.scrollTop = (element.scrollHeight - element.clientHeight) * fraction;
        }, where);
        await page.waitForTimeout(200);
        const rows = await page
          .locator("[aria-label='player list'] [role='row'][data-uid]")
          .count();
        assert.ok(rows > 10 && rows <= 40, `${rows} rows at ${where * 100} %`);
      }
    } finally {
      await browser.close();
      await server.stop();
    }
  });
});
