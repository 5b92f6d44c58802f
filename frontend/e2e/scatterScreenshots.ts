// Screenshots of the scatter for looking at by eye, at 1280 × 800 and 1024 × 768: the default
// axes in Scout and Full mode, money on the log axis with a rectangle drawn and a point hovered,
// the list filtered to a selection, and a profile opened from it in Moneyball mode. Written to
// build/screenshots.
//
//   QUORVANE_SHOT_PLAYERS=70000 node --import tsx e2e/scatterScreenshots.ts
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { buildDir, launchBrowser, makeImage, serve } from "./harness";

const players = Number(process.env.QUORVANE_SHOT_PLAYERS ?? 30_000);
const out = join(buildDir, "screenshots");
mkdirSync(out, { recursive: true });

const browser = await launchBrowser();
const served = await serve(["--image", makeImage(players, 2026)]);
try {
  for (const [width, height] of [
    [1280, 800],
    [1024, 768],
  ] as const) {
    const shot = (name: string) => ({ path: join(out, `scatter-${name}-${width}.png`) });
    const page = await browser.newPage();
    await page.setViewportSize({ width, height });
    await page.goto(served.url);
    await page.getByRole("table", { name: "player list" }).waitFor({ timeout: 300_000 });
    const mode = (name: string) =>
      page.getByRole("group", { name: "Mode" }).getByRole("button", { name, exact: true }).click();
    await page
      .getByRole("navigation", { name: "Views" })
      .getByRole("button", { name: "Scatter" })
      .click();
    const plot = page.getByRole("img", { name: /^Scatter of / });
    await plot.waitFor({ timeout: 120_000 });
    await page.waitForTimeout(300);
    await page.screenshot(shot("scout"));

    await mode("Full");
    await page.getByLabel("X axis").selectOption({ label: "Value" });
    await page.waitForTimeout(300);
    const box = (await plot.locator(".u-over").boundingBox())!;
    await page.mouse.move(box.x + box.width * 0.55, box.y + box.height * 0.2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width * 0.8, box.y + box.height * 0.45, { steps: 8 });
    await page.mouse.up();
    await page.mouse.move(box.x + box.width * 0.3, box.y + box.height * 0.6, { steps: 4 });
    await page.waitForTimeout(300);
    await page.screenshot(shot("value-selected"));

    await page.getByRole("button", { name: "Filter to selection" }).click();
    await page.getByRole("button", { name: "Goalkeepers" }).click();
    await page.waitForTimeout(300);
    await page.screenshot(shot("filtered"));

    // In Moneyball mode the profile of a point clicked opens in the scatter's place.
    await mode("Moneyball");
    const middle = (await plot.locator(".u-over").boundingBox())!;
    const tip = page.getByRole("tooltip");
    for (let step = 0; step <= 60 && !(await tip.isVisible()); step++) {
      await page.mouse.move(
        middle.x + middle.width * (0.2 + step / 100),
        middle.y + middle.height / 2,
      );
      await page.waitForTimeout(50);
    }
    await page.mouse.down();
    await page.mouse.up();
    await page.getByRole("button", { name: "← Back to the scatter" }).waitFor();
    await page.waitForTimeout(300);
    await page.screenshot(shot("moneyball-profile"));
    await page.close();
  }
} finally {
  await browser.close();
  await served.stop();
}
