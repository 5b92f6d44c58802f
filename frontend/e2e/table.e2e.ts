// The player table as a scout meets it in Chromium at the window's smallest size (1024 × 768):
// the keyboard path from the search box to a profile, the column picker's Escape, hiding and
// restoring a default column, and Name kept readable beside six added columns.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import type { Page } from "playwright-core";
import { makeImage, openPlayerList, type OpenList } from "./harness.ts";

describe("player table at 1024 × 768", () => {
  let opened: OpenList | undefined;
  let page: Page;

  before(async () => {
    opened = await openPlayerList(["--image", makeImage(3000, 31)], {
      viewport: { width: 1024, height: 768 },
    });
    page = opened.page;
    await page.getByText(/^\d+ players$/).waitFor({ timeout: 60_000 });
  });

  after(async () => await opened?.close());

  const list = () => page.getByRole("table", { name: "player list" });
  const focused = () =>
    page.evaluate(() => {
      const element = document.activeElement as HTMLElement;
      return {
        tag: element.tagName,
        text: element.textContent ?? "",
        label: element.getAttribute("aria-label") ?? "",
        row: Number(element.getAttribute("aria-rowindex") ?? 0),
        inList: element.closest("[aria-label='player list']") !== null,
      };
    });

  it("reaches the first row from the search box in at most 5 Tabs and opens it with Enter", async () => {
    const players = Number((await page.getByText(/^\d+ players$/).textContent())!.split(" ")[0]);
    await page.getByRole("searchbox", { name: "search" }).focus();
    let tabs = 0;
    while ((await focused()).text !== "Skip to the list" && tabs < 5) {
      await page.keyboard.press("Tab");
      tabs += 1;
    }
    await page.keyboard.press("Enter");
    assert.equal((await focused()).row, 2, "the first row after the head");
    assert.ok(tabs <= 5, `${tabs} Tab presses`);

    await page.keyboard.press("ArrowDown");
    assert.equal((await focused()).row, 3);
    await page.keyboard.press("End");
    assert.equal((await focused()).row, players + 1);
    await page.keyboard.press("Home");
    await page.keyboard.press("ArrowDown");
    const row = await focused();
    assert.equal(row.row, 3);

    // The row's tick and star are reached with →, not with Tab: one Shift+Tab leaves the rows for
    // the head's last sort button, one Tab comes back to the same row.
    await page.keyboard.press("ArrowRight");
    assert.match((await focused()).label, /^Select .* for comparison$/);
    await page.keyboard.press("ArrowLeft");
    await page.keyboard.press("Shift+Tab");
    assert.equal((await focused()).tag, "BUTTON");
    await page.keyboard.press("Tab");
    assert.equal((await focused()).row, 3);

    await page.keyboard.press("Enter");
    const name = row.label.replace("Open dossier for ", "");
    await page.getByRole("heading", { level: 2, name }).waitFor();
    assert.deepEqual(await focused(), { tag: "H2", text: name, label: "", row: 0, inList: false });
    await page
      .getByRole("navigation", { name: "Views" })
      .getByRole("button", { name: "Team" })
      .click();
    await list().waitFor();
  });

  it("closes the column picker on Escape with focus back on its button", async () => {
    const button = page.getByRole("button", { name: /^Columns/ });
    await button.click();
    const panel = page.getByRole("group", { name: "Table columns" });
    await panel.waitFor();
    await page.keyboard.press("Escape");
    await panel.waitFor({ state: "detached" });
    assert.equal(await button.evaluate((element) => element === document.activeElement), true);
  });

  it("hides a default column and brings the nine back with Restore defaults", async () => {
    const heads = () => list().getByRole("columnheader").allTextContents();
    await page.getByRole("button", { name: /^Columns/ }).click();
    const panel = page.getByRole("group", { name: "Table columns" });
    await panel.getByRole("checkbox", { name: "Value", exact: true }).uncheck();
    await panel.getByRole("checkbox", { name: "Status", exact: true }).uncheck();
    assert.equal((await heads()).includes("Value"), false);
    assert.equal((await heads()).includes("Status"), false);
    await panel.getByRole("button", { name: "Restore defaults" }).click();
    assert.equal((await heads()).filter((text) => text !== "").length, 9);
    await page.keyboard.press("Escape");
  });

  it("keeps Name at least 180 px wide and in place when six added columns scroll sideways", async () => {
    await page.getByRole("button", { name: /^Columns/ }).click();
    const panel = page.getByRole("group", { name: "Table columns" });
    for (const name of ["Acceleration", "Dribbling", "Pace", "Finishing", "Passing", "Vision"])
      await panel.getByRole("checkbox", { name, exact: true }).check();
    await page.keyboard.press("Escape");

    // Short headers, named in full.
    const acceleration = list().getByRole("button", { name: "Acceleration" });
    assert.equal(await acceleration.textContent(), "Acc");
    assert.equal(await acceleration.getAttribute("title"), "Acceleration");

    const nameCell = list().locator("[role='row'][data-index='0'] [role='cell']").nth(2);
    const nameHead = list().getByRole("columnheader", { name: "Name" });
    const before = (await nameCell.boundingBox())!;
    assert.ok(before.width >= 180, `Name is ${before.width} px wide`);

    const body = list().getByRole("rowgroup").nth(1);
    const scrolled = await body.evaluate((element) => {
      element.scrollLeft = element.scrollWidth;
      return element.scrollLeft;
    });
    assert.ok(scrolled > 0, "the list scrolls sideways");
    await page.waitForFunction(() => {
      const [head, rows] = document.querySelectorAll(
        "[aria-label='player list'] [role='rowgroup']",
      );
      return head!.scrollLeft === rows!.scrollLeft;
    });
    const after = (await nameCell.boundingBox())!;
    assert.deepEqual([after.x, after.width], [before.x, before.width]);
    assert.equal((await nameHead.boundingBox())!.x, before.x);
    // Nothing scrolled past is drawn over it.
    const onTop = await page.evaluate(
      ({ x, y }) => document.elementFromPoint(x, y)?.closest("[role='cell']")?.textContent,
      { x: after.x + 20, y: after.y + after.height / 2 },
    );
    assert.equal(onTop, await nameCell.textContent());
  });
});
