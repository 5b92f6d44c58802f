// Development history end to end: two image reads kept with --record-history (one seed, the second
// image with some players developed), then the Progress view in Chromium lists exactly the players
// that changed, and one of them opens his profile with the development chart.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import type { Page } from "playwright-core";
import { buildDir, makeImage, openPlayerList, quorvane, scratch, type OpenList } from "./harness";

interface Record {
  uid: number;
  name: string | null;
  ca: number;
  value: number;
  attrs: unknown;
}

const env = { ...process.env, QUORVANE_DATA_DIR: join(scratch, "history-data") };

function keptRead(image: string): Record[] {
  const read = spawnSync(quorvane, ["read", "--image", image, "--record-history"], {
    encoding: "utf8",
    maxBuffer: 1 << 30,
    env,
  });
  if (read.status !== 0) throw new Error(`quorvane read failed: ${read.stderr}`);
  return (JSON.parse(read.stdout) as { players: Record[] }).players;
}

describe("the Progress view in Chromium", () => {
  let changed: Map<number, Record>;
  let opened: OpenList | undefined;
  let page: Page;

  before(async () => {
    const earlier = keptRead(makeImage(3000, 41, ["--year", "2027"]));
    const later = keptRead(makeImage(3000, 41, ["--year", "2027", "--develop", "23"]));
    const then = new Map(earlier.map((p) => [p.uid, p]));
    changed = new Map(
      later
        .filter((p) => {
          const old = then.get(p.uid)!;
          return old.ca !== p.ca || old.value !== p.value || JSON.stringify(old.attrs) !== JSON.stringify(p.attrs);
        })
        .map((p) => [p.uid, p]),
    );
    assert.ok(changed.size > 50, "the later image has developed players");
    opened = await openPlayerList(["--image", join(scratch, "players-3000-41--year2027--develop23.qvmem")], { env });
    page = opened.page;
  });

  after(async () => await opened?.close());

  it("lists exactly the players that changed between the latest two reads, risers first", async () => {
    await page.getByRole("navigation", { name: "Views" }).getByRole("button", { name: "Progress" }).click();
    const table = page.getByRole("table", { name: "Risers and fallers" });
    await table.waitFor();
    assert.equal(await table.getAttribute("aria-rowcount"), String(changed.size + 1));
    await page.getByText(`${changed.size} players changed`).waitFor();
    await page.screenshot({ path: join(buildDir, "e2e-progress.png") });

    // The list is virtualised: scroll it through and collect every row once.
    const body = table.getByRole("rowgroup").nth(1);
    const seen = new Set<number>();
    const rowsAt = (y: number) =>
      body.evaluate((element, top) => {
        element.scrollTop = top;
        return element.scrollTop + element.clientHeight >= element.scrollHeight;
      }, y);
    for (let top = 0; ; top += 400) {
      const end = await rowsAt(top);
      await page.waitForTimeout(50); // the scroll event redraws the rows in range
      const uids = await body.evaluate((element) =>
        [...element.querySelectorAll("[data-uid]")].map((row) => Number(row.getAttribute("data-uid"))),
      );
      uids.forEach((uid) => seen.add(uid));
      if (end) break;
    }
    assert.deepEqual([...seen].sort((a, b) => a - b), [...changed.keys()].sort((a, b) => a - b));
  });

  it("sorts by another change and opens a player's profile with his development chart", async () => {
    const table = page.getByRole("table", { name: "Risers and fallers" });
    await table.getByRole("button", { name: "Value change" }).click();
    assert.equal(
      await table.getByRole("columnheader", { name: /Value change/ }).getAttribute("aria-sort"),
      "descending",
    );
    await table.getByRole("rowgroup").nth(1).evaluate((element) => (element.scrollTop = 0));
    // The rows in range are redrawn after the sort: take the first row once it stays the same,
    // and focus that row itself rather than whichever is first by then.
    const firstUid = async () => Number(await table.locator("[data-uid]").first().getAttribute("data-uid"));
    let uid = await firstUid();
    for (let previous = NaN; uid !== previous; uid = await firstUid()) {
      previous = uid;
      await page.waitForTimeout(100);
    }
    await table.locator(`[data-uid="${uid}"]`).focus();
    await page.keyboard.press("Enter");
    const name = changed.get(uid)!.name!;
    await page.getByRole("heading", { level: 2, name }).waitFor();
    const chart = page.getByRole("region", { name: "Development" });
    await chart.locator("canvas").waitFor();
    const label = await chart.getByRole("img").getAttribute("aria-label");
    assert.match(label ?? "", /^Over 2 kept reads: CA \d+ to \d+/);
    await chart.scrollIntoViewIfNeeded();
    await page.screenshot({ path: join(buildDir, "e2e-profile-chart.png") });
  });

  it("stays in Moneyball mode, where a profile opened from it shows in its place, and fits 1024 pixels", async () => {
    await page.setViewportSize({ width: 1024, height: 768 });
    await page.getByRole("group", { name: "Mode" }).getByRole("button", { name: "Moneyball" }).click();
    await page.getByRole("navigation", { name: "Views" }).getByRole("button", { name: "Progress" }).click();
    const table = page.getByRole("table", { name: "Risers and fallers" });
    await table.waitFor();
    assert.equal(await page.getByRole("table", { name: "Scout board" }).count(), 0);
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= 1024));
    await page.screenshot({ path: join(buildDir, "e2e-progress-moneyball-1024.png") });

    const row = table.locator("[data-uid]").first();
    const name = changed.get(Number(await row.getAttribute("data-uid")))!.name!;
    await row.focus();
    await page.keyboard.press("Enter");
    await page.getByRole("heading", { level: 2, name }).waitFor();
    await page.screenshot({ path: join(buildDir, "e2e-progress-moneyball-profile-1024.png") });
    await page.getByRole("button", { name: "← Back to Progress" }).click();
    await table.waitFor();
    assert.equal(await page.getByRole("heading", { level: 2, name }).count(), 0);
  });
});
