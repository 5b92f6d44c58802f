// A read that could not read every element of the player array, end to end: the served page in
// Chromium shows the same line `quorvane read` writes on stderr, above the players it did read.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import type { BrowserContext, Page } from "playwright-core";
import { buildDir, launchBrowser, quorvane, scratch, serve, type Served } from "./harness";

const elementSize = 968;

// A synthetic image whose array region ends 12 bytes after the last element's anchor: the search
// walks onto that element, but its read window runs past the region. Region table: 32-byte
// header, then 32 bytes a region (base, size, file offset, flags; little-endian).
function imageWithACutLastElement(): { path: string; elements: number } {
  const whole = join(scratch, "notice-whole.qvmem");
  const made = spawnSync(
    join(buildDir, "quorvane-mkimage"),
    ["--players", "1500", "--seed", "33", "-o", whole],
    { encoding: "utf8" },
  );
  if (made.status !== 0) throw new Error(`quorvane-mkimage failed: ${made.stderr}`);
  const summary = /(\d+) elements .* from anchor (0x[0-9a-f]+)/.exec(made.stdout + made.stderr);
  if (!summary) throw new Error(`no summary from quorvane-mkimage: ${made.stdout}`);
  const elements = Number(summary[1]);
  const first = BigInt(summary[2]!);
  const last = first + BigInt((elements - 1) * elementSize);
  const bytes = readFileSync(whole);
  const regions = bytes.readUInt32LE(12);
  for (let i = 0; i < regions; i++) {
    const at = 32 + 32 * i;
    const base = bytes.readBigUInt64LE(at);
    const size = bytes.readBigUInt64LE(at + 8);
    if (first >= base && first < base + size) bytes.writeBigUInt64LE(last + 12n - base, at + 8);
  }
  const path = join(scratch, "notice-cut.qvmem");
  writeFileSync(path, bytes);
  return { path, elements };
}

describe("a read that could not read every element", () => {
  let server: Served;
  let browser: BrowserContext;
  let page: Page;
  let stderr: string;
  let result: { count: number; unread?: number; elements?: number };

  before(async () => {
    const image = imageWithACutLastElement();
    const read = spawnSync(quorvane, ["read", "--image", image.path], {
      encoding: "utf8",
      maxBuffer: 1 << 30,
    });
    assert.equal(read.status, 0, read.stderr);
    stderr = read.stderr;
    result = JSON.parse(read.stdout) as typeof result;
    assert.equal(result.unread, 1);
    assert.equal(result.elements, image.elements);
    server = await serve(["--image", image.path]);
    browser = await launchBrowser();
    page = browser.pages()[0] ?? (await browser.newPage());
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.goto(server.url);
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
  });

  it("shows the command line's line as a notice over the players it read, until dismissed", async () => {
    const text = stderr.trimEnd();
    assert.match(text, /^1 of \d+ elements could not be read; the list may be incomplete$/);
    const notice = page.getByRole("status").filter({ hasText: text });
    await notice.waitFor({ timeout: 120_000 });
    await page.getByText(`${result.count} players`).waitFor();
    await notice.getByRole("button", { name: "Dismiss" }).click();
    assert.equal(await page.getByText(text).count(), 0);
    assert.equal(await page.getByText(`${result.count} players`).count(), 1);
  });
});
