// The analytic views end to end: the served front end in Chromium reads a synthetic image, opens
// a player from the table, re-weights his attributes by role, ranks the save on the scout board,
// explains one score and builds a Best XI from a filtered list.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import type { Page } from "playwright-core";
import { makeImage, openFirstPlayer, openPlayerList, readWithCli, type OpenList } from "./harness";

interface Record {
  name: string;
  age: number;
}

describe("profile, scout board and Best XI in Chromium", () => {
  let records: Record[];
  let opened: OpenList | undefined;
  let page: Page;

  before(async () => {
    const image = makeImage(2000, 7);
    records = (readWithCli(image) as { players: Record[] }).players;
    opened = await openPlayerList(["--image", image]);
    page = opened.page;
  });

  after(async () => await opened?.close());

  const mode = (name: string) =>
    page.getByRole("group", { name: "Mode" }).getByRole("button", { name, exact: true }).click();
  const ipBars = () =>
    page
      .locator('[data-bar="ip"]')
      .evaluateAll((bars) => bars.map((b) => b.getAttribute("data-level")));

  it("opens a player from the table and re-weights his attributes by the chosen IP role", async () => {
    const name = await openFirstPlayer(page);
    const column = page.getByRole("navigation", { name: "Players" });
    assert.equal(
      await column.getByRole("button", { name, exact: true }).getAttribute("aria-current"),
      "true",
    );

    const entries = page.getByRole("region", { name: "IP Roles" }).getByRole("button");
    assert.ok((await entries.count()) >= 2, "the player has several IP roles");
    assert.equal(await entries.first().getAttribute("aria-pressed"), "true");
    const before = await ipBars();
    // Another role of different key attributes: the emphasis bars follow it.
    for (let i = 1; i < (await entries.count()); i++) {
      await entries.nth(i).click();
      assert.equal(await entries.nth(i).getAttribute("aria-pressed"), "true");
      if ((await ipBars()).join() !== before.join()) return;
    }
    assert.fail("no other IP role changed the emphasis bars");
  });

  it("ranks the save on the scout board and sorts it by a header", async () => {
    await mode("Moneyball");
    const board = page.getByRole("table", { name: "Scout board" });
    await board.getByRole("button", { name: /^Value Score/ }).waitFor();
    assert.match((await board.getByRole("columnheader").nth(6).textContent())!, /Value Score ▼/);
    await board.getByRole("button", { name: /^Age( [▲▼])?$/ }).click();
    const ages = () =>
      board
        .locator('[role="row"][aria-rowindex]:not([aria-rowindex="1"])')
        .evaluateAll((rows): number[] =>
          rows.map((r) => Number(r.querySelectorAll('[role="cell"]')[2]!.textContent)),
        );
    const descending = await ages();
    assert.ok(descending.length > 10 && descending.length < 60, `${descending.length} rows drawn`);
    assert.deepEqual(
      descending,
      [...descending].sort((a, b) => b - a),
    );
    assert.equal(descending[0], Math.max(...records.map((r) => r.age)));
    await board.getByRole("button", { name: /^Age( [▲▼])?$/ }).click();
    const ascending = await ages();
    assert.deepEqual(
      ascending,
      [...ascending].sort((a, b) => a - b),
    );
  });

  it("opens a score's breakdown from a row and closes it by Escape and by ×", async () => {
    const board = page.getByRole("table", { name: "Scout board" });
    const row = board.locator('[role="row"][aria-rowindex="2"]');
    const name = (await row.locator('[role="cell"]').first().textContent())!;
    await row.click();
    const dialog = page.getByRole("dialog", { name });
    await dialog.getByText("Value Score breakdown").waitFor();
    // The image's players carry no wage, so every score waits for data.
    await dialog.getByText("value data pending").waitFor();
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    assert.equal(await row.evaluate((r) => r === document.activeElement), true);

    await row.press("Enter");
    await dialog.getByRole("button", { name: "×" }).click();
    await dialog.waitFor({ state: "detached" });
  });

  it("builds the Best XI of the filtered list on a pitch", async () => {
    await mode("Scout");
    await page
      .getByRole("navigation", { name: "Views" })
      .getByRole("button", { name: "Team" })
      .click();
    await page.getByLabel("Age maximum").fill("21");
    await page.getByRole("button", { name: "Best XI" }).click();
    const dialog = page.getByRole("dialog", { name: "Best XI — 4-2-3-1 DM Wide" });
    const slots = dialog.getByRole("list", { name: "Pitch" }).getByRole("listitem");
    assert.equal(await slots.count(), 11);
    const young = new Set(records.filter((r) => r.age <= 21).map((r) => r.name));
    const cards = dialog.getByRole("button", { name: /^Open profile of / });
    const filled = (
      await cards.evaluateAll((all) => all.map((b) => b.getAttribute("aria-label")))
    ).map((label) => label!.replace("Open profile of ", ""));
    assert.ok(filled.length >= 10, `${filled.length} slots filled`);
    for (const name of filled) assert.ok(young.has(name), `${name} is 21 or younger`);
    await dialog.getByRole("region", { name: "Gaps" }).waitFor();

    // Another formation places its own eleven; a card opens its player's profile.
    await dialog.getByRole("combobox", { name: "Formation" }).selectOption("4-4-2");
    const fourFourTwo = page.getByRole("dialog", { name: "Best XI — 4-4-2" });
    const codes = await fourFourTwo
      .getByRole("list", { name: "Pitch" })
      .getByRole("listitem")
      .evaluateAll((items) => items.map((item) => item.getAttribute("aria-label")));
    assert.deepEqual(codes, [
      "STCL",
      "STCR",
      "ML",
      "MR",
      "MCL",
      "MCR",
      "DL",
      "DCL",
      "DCR",
      "DR",
      "GK",
    ]);
    const card = fourFourTwo.getByRole("button", { name: /^Open profile of / }).first();
    const name = (await card.getAttribute("aria-label"))!.replace("Open profile of ", "");
    await card.click();
    await fourFourTwo.waitFor({ state: "detached" });
    await page.getByRole("heading", { level: 2, name }).waitFor();
  });

  it("keeps the compared players' names in view while the comparison scrolls", async () => {
    await page
      .getByRole("navigation", { name: "Views" })
      .getByRole("button", { name: "Team" })
      .click();
    const ticks = page.getByRole("checkbox", { name: /^Select .* for comparison$/ });
    await ticks.nth(0).check();
    await ticks.nth(1).check();
    await page.getByRole("button", { name: "Compare (2)" }).click();
    const dialog = page.getByRole("dialog", { name: "Compare players" });
    const firstName = dialog.getByRole("columnheader").nth(1);
    await firstName.waitFor();
    const scrolled = await dialog.evaluate((d) => {
      d.scrollTop = d.scrollHeight;
      return d.scrollTop;
    });
    assert.ok(scrolled > 0, "the comparison scrolls");
    const [box, head] = [await dialog.boundingBox(), await firstName.boundingBox()];
    assert.ok(box && head, "the dialog and its names row are on screen");
    assert.ok(Math.abs(head.y - box.y) <= 2, `names row at ${head.y}, dialog top at ${box.y}`);
    assert.ok(await firstName.isVisible());
    await page.keyboard.press("Escape");
  });
});
