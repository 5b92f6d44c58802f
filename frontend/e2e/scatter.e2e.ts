// The scatter end to end: the served front end in Chromium reads a synthetic image, draws every
// player by two measures, turns a rectangle dragged over the points into filter ranges, and
// opens the profile of a point clicked.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import type { BrowserContext, Page } from "playwright-core";
import { launchBrowser, makeImage, readWithCli, serve, type Served } from "./harness";

interface Record {
  name: string;
  ca: number;
  pa: number;
}

describe("the scatter in Chromium", () => {
  let records: Record[];
  let server: Served;
  let browser: BrowserContext;
  let page: Page;

  before(async () => {
    const image = makeImage(3000, 30);
    records = (readWithCli(image) as { players: Record[] }).players;
    server = await serve(["--image", image]);
    browser = await launchBrowser();
    page = browser.pages()[0] ?? (await browser.newPage());
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.goto(server.url);
    await page.getByRole("table", { name: "player list" }).waitFor({ timeout: 60_000 });
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
  });

  const mode = (name: string) =>
    page.getByRole("group", { name: "Mode" }).getByRole("button", { name, exact: true }).click();
  const openScatter = () =>
    page
      .getByRole("navigation", { name: "Views" })
      .getByRole("button", { name: "Scatter" })
      .click();
  const options = (axis: string) =>
    page
      .getByRole("combobox", { name: axis })
      .locator("option")
      .evaluateAll((all) => all.map((option) => option.textContent));
  const chosen = (axis: string) =>
    page
      .getByRole("combobox", { name: axis })
      .evaluate((select: HTMLSelectElement) => select.selectedOptions[0]!.textContent);
  const counter = async () => (await page.getByText(/^\d+ of \d+$/).textContent())!;
  const plot = () => page.getByRole("img", { name: /^Scatter of \d+ players?$/ });
  const apply = () => page.getByRole("button", { name: "Filter to selection" });
  const caption = () => page.getByText(/in the selection|Drag a rectangle/);

  // Drags across the plotting area between two fractions of its width and height.
  async function drag(from: [number, number], to: [number, number]) {
    const box = (await plot().locator(".u-over").boundingBox())!;
    await page.mouse.move(box.x + box.width * from[0], box.y + box.height * from[1]);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width * to[0], box.y + box.height * to[1], { steps: 6 });
    await page.mouse.up();
  }

  it("draws every visible player, by Age and Best role fit in Scout mode without abilities", async () => {
    await openScatter();
    await plot().waitFor({ timeout: 60_000 });
    assert.equal(await plot().getAttribute("aria-label"), `Scatter of ${records.length} players`);
    assert.equal(await chosen("X axis"), "Age");
    assert.equal(await chosen("Y axis"), "Best role fit");
    const offered = await options("X axis");
    assert.deepEqual(offered.slice(0, 4), ["Age", "Value", "Height", "Best role fit"]);
    assert.equal(offered.length, 4 + 47);
    for (const ability of ["CA", "PA", "PA − CA"]) assert.ok(!offered.includes(ability), ability);
    assert.deepEqual(await options("Y axis"), offered);
    assert.equal(await apply().isDisabled(), true);
  });

  it("offers the abilities in Full mode and turns a rectangle into the filter of its players", async () => {
    await mode("Full");
    assert.equal(await chosen("Y axis"), "PA");
    assert.ok((await options("X axis")).includes("PA − CA"));
    await page.getByRole("combobox", { name: "X axis" }).selectOption({ label: "CA" });
    assert.equal(await chosen("X axis"), "CA");

    await drag([0.3, 0.25], [0.7, 0.6]);
    const text = (await caption().textContent())!;
    const inside = Number(/^(\d+) players? in the selection$/.exec(text)?.[1]);
    assert.ok(inside > 20 && inside < records.length, text);
    assert.equal(await apply().isDisabled(), false);

    await apply().click();
    assert.equal(await counter(), `${inside} of ${records.length}`);
    await page.getByRole("img", { name: `Scatter of ${inside} players`, exact: true }).waitFor();

    // The ranges set in the panel hold exactly those players of the read.
    const bound = async (name: string) => Number(await page.getByLabel(name).inputValue());
    const [caMin, caMax, paMin, paMax] = [
      await bound("CA minimum"),
      await bound("CA maximum"),
      await bound("PA minimum"),
      await bound("PA maximum"),
    ];
    // A potential outside 1–200 on the wire (the game's ranges) is shown as the current ability.
    const pa = (r: Record) => (r.pa >= 1 && r.pa <= 200 ? r.pa : r.ca);
    const matching = records.filter(
      (r) => r.ca >= caMin && r.ca <= caMax && pa(r) >= paMin && pa(r) <= paMax,
    );
    assert.equal(matching.length, inside);
    assert.equal(await apply().isDisabled(), true, "the selection is spent");
  });

  it("clears a rectangle with Escape and hides a position group from its legend toggle", async () => {
    await drag([0.1, 0.1], [0.9, 0.9]);
    assert.match((await caption().textContent())!, /in the selection/);
    await page.keyboard.press("Escape");
    assert.match((await caption().textContent())!, /^Drag a rectangle/);
    assert.equal(await apply().isDisabled(), true);

    const goalkeepers = page.getByRole("button", { name: "Goalkeepers", exact: true });
    assert.equal(await goalkeepers.getAttribute("aria-pressed"), "true");
    await goalkeepers.click();
    assert.equal(await goalkeepers.getAttribute("aria-pressed"), "false");
    await goalkeepers.click();
  });

  // Walks the pointer across the middle of the plot until it is over a point; the tooltip's lines.
  async function hoverAPoint(): Promise<string[]> {
    const box = (await plot().locator(".u-over").boundingBox())!;
    const tip = page.getByRole("tooltip");
    for (let step = 0; step <= 60 && !(await tip.isVisible()); step++) {
      await page.mouse.move(box.x + box.width * (0.2 + step / 100), box.y + box.height * 0.5);
      // The tooltip follows the pointer on the next frame.
      await page.evaluate(
        () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))),
      );
    }
    return tip.locator("div").allTextContents();
  }

  it("names the player under the pointer and opens his profile on a click", async () => {
    const lines = await hoverAPoint();
    assert.equal(lines.length, 4);
    assert.match(lines[1]!, /^Age \d+ · /);
    assert.match(lines[2]!, /^CA: \d+$/);
    assert.match(lines[3]!, /^PA: \d+$/);
    assert.ok(records.some((r) => r.name === lines[0]));
    await page.mouse.down();
    await page.mouse.up();
    await page.getByRole("heading", { level: 2, name: lines[0] }).waitFor();
  });

  it("opens the profile over the scatter in Moneyball mode, where the board has the main area", async () => {
    await mode("Moneyball");
    await openScatter();
    const [name] = await hoverAPoint();
    await page.mouse.down();
    await page.mouse.up();
    await page.getByRole("heading", { level: 2, name }).waitFor();
    assert.equal(await page.getByRole("table", { name: "Scout board" }).count(), 0);
    await page.getByRole("button", { name: "← Back to the scatter" }).click();
    await plot().waitFor();
  });
});
