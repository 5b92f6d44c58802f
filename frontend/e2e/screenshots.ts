// Screenshots of the shell at 1280 × 800 for looking at by eye: start-up, not running, the
// table with filters, the collapsed panel and the About dialog. Written to build/screenshots.
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { buildDir, launchBrowser, makeImage, serve } from "./harness";

const out = join(buildDir, "screenshots");
mkdirSync(out, { recursive: true });
const shot = (name: string) => ({ path: join(out, `${name}.png`) });

const browser = await launchBrowser();
try {
  const page = browser.pages()[0] ?? (await browser.newPage());
  await page.setViewportSize({ width: 1280, height: 800 });

  const idle = await serve();
  try {
    await page.goto(idle.url);
    await page.getByText("Loading…").waitFor();
    await page.screenshot(shot("startup"));
    await page.getByRole("button", { name: "Retry connection" }).waitFor();
    await page.screenshot(shot("not-running"));
  } finally {
    await idle.stop();
  }

  const image = makeImage(3000, 2026);
  const served = await serve(["--image", image]);
  try {
    await page.goto(served.url);
    await page
      .getByText(/Reading players… [\d,]+ \/ [\d,]+/)
      .waitFor({ timeout: 20_000 })
      .catch(() => {});
    await page.screenshot(shot("reading"));
    await page.getByRole("table", { name: "player list" }).waitFor({ timeout: 60_000 });
    await page.getByText(/^\d+ of \d+$/).waitFor();
    await page.getByRole("button", { name: "DC: click to cycle off → include → exclude" }).click();
    await page.getByRole("button", { name: "STC: click to cycle off → include → exclude" }).click();
    await page.getByRole("button", { name: "STC: click to cycle off → include → exclude" }).click();
    await page.getByLabel("Age maximum").fill("24");
    await page.getByLabel("Pace ≥").fill("14");
    await page.getByLabel("search").fill("an");
    await page.getByLabel("Preset name").fill("Young centre-backs");
    await page.getByRole("button", { name: "Save" }).click();
    await page.locator("button", { hasText: /^Age$/ }).click();
    await page.screenshot(shot("table-filters"));
    await page.getByRole("button", { name: "Collapse filter panel" }).click();
    await page.screenshot(shot("collapsed"));
    await page.getByRole("button", { name: "About Quorvane" }).click();
    await page.getByRole("dialog", { name: "About Quorvane" }).waitFor();
    await page.screenshot(shot("about"));
  } finally {
    await served.stop();
  }
} finally {
  await browser.close();
}
console.log(`screenshots in ${out}`);
