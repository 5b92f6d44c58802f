// The search tools in Chromium against the real program on a synthetic image: "at least K of
// N", an added column and its sort, the shortlist, the comparison and the CSV file. Writes the
// screenshots of the column picker, the comparison and the K-of-N panel to build/screenshots.
import assert from "node:assert/strict";
import { mkdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import type { Page } from "playwright-core";
import { buildDir, makeImage, openPlayerList, type OpenList } from "./harness.ts";

const shots = join(buildDir, "screenshots");
mkdirSync(shots, { recursive: true });

describe("search tools in Chromium", () => {
  let opened: OpenList | undefined;
  let page: Page;

  before(async () => {
    opened = await openPlayerList(["--image", makeImage(4000, 16)]);
    page = opened.page;
    await page.getByText(/^\d[\d,]* players$/).waitFor({ timeout: 60_000 });
    await page.getByRole("button", { name: "Full", exact: true }).click();
  });

  after(async () => await opened?.close());

  const counter = async () => {
    const text = await page.getByText(/^\d+ of \d+$/).textContent();
    return Number(/^(\d+) of/.exec(text ?? "")![1]);
  };
  const rows = () => page.locator('[role="row"][aria-label^="Open dossier for "]');

  it("narrows with three bounds and widens with at least 2 of 3", async () => {
    const all = await counter();
    await page.getByLabel("Pace ≥").fill("14");
    await page.getByLabel("Finishing ≥").fill("14");
    await page.getByLabel("Vision ≥").fill("14");
    const strict = await counter();
    const match = page.getByRole("spinbutton", { name: /Match at least/ });
    assert.equal(await match.inputValue(), "3");
    await match.fill("2");
    const loose = await counter();
    assert.ok(strict < loose && loose < all, `${strict} < ${loose} < ${all}`);
    await page.getByRole("region", { name: "Attribute filters" }).scrollIntoViewIfNeeded();
    await page.screenshot({ path: join(shots, "filters-k-of-n.png") });
    await page.getByRole("button", { name: "Clear all filters" }).click();
    assert.equal(await counter(), all);
  });

  it("adds the PA column and sorts by it", async () => {
    await page.getByRole("button", { name: /^Columns/ }).click();
    await page.getByRole("checkbox", { name: "PA", exact: true }).check();
    await page.getByRole("checkbox", { name: "Pace", exact: true }).check();
    await page.getByRole("checkbox", { name: "Finishing", exact: true }).check();
    await page.screenshot({ path: join(shots, "column-picker.png") });
    await page.keyboard.press("Escape");
    const paHeader = page.locator('[role="columnheader"] button', { hasText: /^PA/ });
    await paHeader.click();
    await paHeader.click();
    assert.equal(await paHeader.textContent(), "PA ▼");
    // Two tool cells and the nine defaults come first.
    const pa = await rows().evaluateAll((trs) =>
      trs.slice(0, 8).map((tr) => Number(tr.querySelectorAll('[role="cell"]')[11]?.textContent)),
    );
    assert.ok(
      pa.every((value, i) => i === 0 || value <= pa[i - 1]!),
      `descending: ${pa.join(", ")}`,
    );
    assert.ok(pa[0]! > 0);
    await page.reload();
    await page.getByRole("table", { name: "player list" }).waitFor({ timeout: 60_000 });
    // The choice outlives the reload; Scout mode, where the page starts, shows no PA.
    await page.getByRole("button", { name: "Columns +2 ▾" }).waitFor();
  });

  it("shortlists two players, filters to them and compares them", async () => {
    await page.getByRole("button", { name: "Full", exact: true }).click();
    const names = await rows().evaluateAll((trs) =>
      trs.slice(0, 2).map((tr) => tr.getAttribute("aria-label")!.replace("Open dossier for ", "")),
    );
    for (const name of names)
      await page.getByRole("button", { name: `Add ${name} to shortlist` }).click();
    await page.getByRole("button", { name: /Shortlist: 2 players/ }).waitFor();
    await page.getByRole("button", { name: "★ Shortlist (2)" }).click();
    assert.equal(await counter(), 2);

    for (const name of names) await page.getByLabel(`Select ${name} for comparison`).check();
    await page.getByRole("button", { name: "Compare (2)" }).click();
    const dialog = page.getByRole("dialog", { name: "Compare players" });
    await dialog.waitFor();
    // One outlined series on the radar per player.
    assert.equal(await dialog.locator("svg g[data-series]").count(), 2);
    assert.deepEqual(await dialog.getByRole("listitem").allTextContents(), names);
    await page.screenshot({ path: join(shots, "comparison.png") });

    // "CSV" saves a file for spreadsheets whatever the clipboard allows.
    const [download] = await Promise.all([
      page.waitForEvent("download"),
      dialog.getByRole("button", { name: "CSV", exact: true }).click(),
    ]);
    assert.equal(download.suggestedFilename(), "quorvane-players.csv");
    const bytes = readFileSync(await download.path());
    // UTF-8 with the byte-order mark, lines ended by CRLF.
    assert.deepEqual([...bytes.subarray(0, 6)], [0xef, 0xbb, 0xbf, ...Buffer.from("UID")]);
    const lines = bytes.toString("utf8").split("\r\n");
    assert.equal(
      lines[0],
      "\uFEFFUID,Name,Age,Position(s),Foot,Value (GBP),Wage (GBP),Contract,Best Position,Status,PA,Pace,Finishing",
    );
    assert.deepEqual(
      lines.slice(1, 3).map((line) => line.split(",")[1]),
      names.map((name) => (/[",]/.test(name) ? `"${name}"` : name)),
    );
    assert.ok(lines.slice(1, 3).every((line) => /^\d+,/.test(line)));
    assert.equal(lines.length, 4);
    assert.ok(!bytes.toString("utf8").replaceAll("\r\n", "").includes("\n"));
    await page.getByRole("button", { name: "Saved ✓" }).waitFor();
  });
});
