// Screenshots of the analytic views at 1280 × 800 for looking at by eye: the player profile,
// the scout board with its breakdown window (live players and the sample squad) and the Best XI
// pitch of a filtered list. Written to build/screenshots.
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { buildDir, launchBrowser, makeImage, serve } from "./harness";

const out = join(buildDir, "screenshots");
mkdirSync(out, { recursive: true });
const shot = (name: string) => ({ path: join(out, `${name}.png`) });

const browser = await launchBrowser();
const image = makeImage(10_000, 2026);
const served = await serve(["--image", image]);
try {
  const page = browser.pages()[0] ?? (await browser.newPage());
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.goto(`${served.url}&dev=1`);
  const list = page.getByRole("table", { name: "player list" });
  await list.waitFor({ timeout: 90_000 });

  await list
    .getByRole("row", { name: /^Open dossier for / })
    .nth(3)
    .click();
  const ipRoles = page.getByRole("region", { name: "IP Roles" });
  await ipRoles.getByRole("button").nth(1).click();
  await page.screenshot(shot("profile-scout"));
  await page.getByRole("group", { name: "Mode" }).getByRole("button", { name: "Full" }).click();
  await page.screenshot(shot("profile-full"));

  await page
    .getByRole("group", { name: "Mode" })
    .getByRole("button", { name: "Moneyball" })
    .click();
  const board = page.getByRole("table", { name: "Scout board" });
  await board.getByRole("row").nth(1).click();
  await page.getByRole("dialog").waitFor();
  await page.screenshot(shot("board-live-breakdown"));
  await page.keyboard.press("Escape");

  await page.getByRole("button", { name: "Use sample data" }).click();
  await board.getByRole("button", { name: "Value Score" }).waitFor();
  await page.screenshot(shot("board-sample"));
  await board.getByRole("row").nth(1).click();
  await page.getByRole("dialog").waitFor();
  await page.screenshot(shot("board-sample-breakdown"));
  await page.keyboard.press("Escape");

  await page.getByRole("button", { name: "Connect to live game" }).click();
  await page.getByRole("group", { name: "Mode" }).getByRole("button", { name: "Scout" }).click();
  await page
    .getByRole("navigation", { name: "Views" })
    .getByRole("button", { name: "Team" })
    .click();
  await list.waitFor({ timeout: 90_000 });
  await page.getByLabel("Age maximum").fill("21");
  await page.getByRole("button", { name: "Best XI" }).click();
  await page.getByRole("dialog", { name: /^Best XI/ }).waitFor();
  await page.screenshot(shot("best-xi-under-21"));
} finally {
  await browser.close();
  await served.stop();
}
console.log(`screenshots in ${out}`);
