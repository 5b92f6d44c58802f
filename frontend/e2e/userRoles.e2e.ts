// The user's own roles end to end in Chromium against the served program: build one in the role
// editor, find it rated in the profile and as a sortable table column, keep it across a restart
// on the same port, export it to a file and import that file into a fresh browser profile.
import assert from "node:assert/strict";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import type { BrowserContext, Page } from "playwright-core";
import {
  launchBrowser,
  makeImage,
  openFirstPlayer,
  scratch,
  serve,
  type Served,
} from "./harness.ts";

const shots = process.env.QUORVANE_SHOTS ?? join(scratch, "shots");
mkdirSync(shots, { recursive: true });
const readTimeout = 60_000;

describe("user roles in Chromium", () => {
  let image: string;
  let server: Served;
  let browser: BrowserContext;
  let page: Page;
  let playerName = "";
  let rolesFile = "";

  async function open(context: BrowserContext, url: string): Promise<Page> {
    const opened = context.pages()[0] ?? (await context.newPage());
    await opened.setViewportSize({ width: 1280, height: 800 });
    await opened.goto(url);
    await opened.getByRole("table", { name: "player list" }).waitFor({ timeout: readTimeout });
    await opened.getByRole("button", { name: "Full", exact: true }).click();
    return opened;
  }

  const teamView = (on: Page) =>
    on.getByRole("navigation", { name: "Views" }).getByRole("button", { name: "Team" }).click();
  const editor = () => page.getByRole("dialog", { name: "Role editor" });
  const ipRoles = (on: Page = page) => on.getByRole("region", { name: "IP Roles" });
  const shownValue = async (attr: string) =>
    Number(await page.locator(`[data-attribute="${attr}"] [data-value]`).first().textContent());
  const fitColumnChecked = (on: Page) =>
    on.getByRole("checkbox", { name: "Fit: Quick Wide", exact: true }).isChecked();

  before(async () => {
    image = makeImage(2000, 29);
    // The program's own stable port, as a user runs it: the page's storage belongs to its origin.
    server = await serve(["--image", image], { defaultPort: true });
    browser = await launchBrowser();
    page = await open(browser, server.url);
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
  });

  it("builds a role in the editor and rates the player for it in his profile", async () => {
    playerName = await openFirstPlayer(page);

    // From the keyboard: the button, then Tab from the dialog's first stop to the name.
    await page.getByRole("button", { name: "New role…" }).focus();
    await page.keyboard.press("Enter");
    await editor().waitFor();
    await page.keyboard.press("Tab");
    await page.keyboard.type("Dropped");
    assert.equal(
      await editor().getByRole("textbox", { name: "Role name" }).inputValue(),
      "Dropped",
    );
    // A copy of a built-in role takes its name, phase, slot and weights.
    await editor().getByRole("combobox", { name: "Start from" }).selectOption("Winger");
    assert.equal(
      await editor().getByRole("textbox", { name: "Role name" }).inputValue(),
      "Copy of Winger",
    );
    assert.equal(await editor().getByRole("combobox", { name: "Home slot" }).inputValue(), "AML");
    assert.deepEqual(
      await Promise.all(
        ["Pace weight", "Acceleration weight", "Corners weight", "Off the Ball weight"].map(
          (name) => editor().getByRole("spinbutton", { name }).inputValue(),
        ),
      ),
      ["5", "3", "1", "0"],
    );
    // Escape cancels: nothing is kept.
    await page.keyboard.press("Escape");
    await editor().waitFor({ state: "detached" });
    assert.equal(await ipRoles().getByText("(yours)").count(), 0);

    await page.getByRole("button", { name: "New role…" }).click();
    await editor().getByRole("textbox", { name: "Role name" }).fill("Quick Wide");
    await editor().getByRole("combobox", { name: "Phase" }).selectOption("IP");
    // The two attributes the game never gives start at 0 and say so.
    assert.equal(
      await editor().getByRole("spinbutton", { name: "Off the Ball weight" }).inputValue(),
      "0",
    );
    assert.equal(await editor().getByText("not read from the game").count(), 2);
    const weights = editor().getByRole("spinbutton", { name: / weight$/ });
    assert.equal(await weights.count(), 47);
    for (const field of await weights.all()) await field.fill("0");
    await editor().getByRole("button", { name: "Save role" }).click();
    await editor().getByRole("alert").getByText("Give at least one attribute a weight").waitFor();

    await editor().locator('[data-attribute="Pace"]').getByRole("button", { name: "Key" }).click();
    assert.equal(await editor().getByRole("spinbutton", { name: "Pace weight" }).inputValue(), "5");
    await editor().getByRole("spinbutton", { name: "Finishing weight" }).fill("3");
    await page.screenshot({ path: join(shots, "role-editor.png") });
    // Saved from the keyboard.
    await editor().getByRole("button", { name: "Save role" }).focus();
    await page.keyboard.press("Enter");
    await editor().waitFor({ state: "detached" });

    // (5 × Pace + 3 × Finishing) of 20 × 8, to one decimal.
    const expected =
      ((5 * (await shownValue("Pace")) + 3 * (await shownValue("Finishing"))) / 160) * 100;
    const entry = ipRoles().getByRole("button", { name: /^Quick Wide \(yours\)/ });
    await entry.waitFor();
    assert.match(
      (await entry.textContent())!,
      new RegExp(`${(Math.round(expected * 10) / 10).toFixed(1)}%`),
    );
    await page.screenshot({ path: join(shots, "profile-user-role.png") });

    // Editing opens the role as saved; Delete asks first, and keeping it changes nothing.
    await ipRoles().getByRole("button", { name: "Edit role" }).click();
    assert.equal(
      await editor().getByRole("textbox", { name: "Role name" }).inputValue(),
      "Quick Wide",
    );
    await editor().getByRole("button", { name: "Delete role" }).click();
    await editor().getByRole("button", { name: "Keep it" }).click();
    await editor().getByRole("button", { name: "Cancel" }).click();
    await entry.waitFor();
  });

  it("ranks every player by the role in a sortable column", async () => {
    await teamView(page);
    await page.getByRole("button", { name: /^Columns/ }).click();
    await page.getByRole("checkbox", { name: "Fit: Quick Wide", exact: true }).check();
    await page.keyboard.press("Escape");
    const header = page.locator('[role="columnheader"] button', { hasText: /^Fit: Quick Wide/ });
    await header.click();
    await header.click();
    assert.equal(await header.textContent(), "Fit: Quick Wide ▼");
    const fits = await page
      .getByRole("table", { name: "player list" })
      .getByRole("row", { name: /^Open dossier for / })
      .evaluateAll((rows) =>
        rows.slice(0, 10).map((row) => Number(/(\d+\.\d)%/.exec(row.textContent ?? "")?.[1])),
      );
    assert.ok(
      fits.every((fit, i) => Number.isFinite(fit) && (i === 0 || fit <= fits[i - 1]!)),
      `descending: ${fits.join(", ")}`,
    );
  });

  it("keeps the role and its column across a restart on the same port", async () => {
    const first = new URL(server.url);
    // Where another program holds the stable port, the first run took another: keep to it.
    const held = server.stderr().includes("in use");
    await server.stop();
    server = held
      ? await serve(["--image", image, "--port", first.port])
      : await serve(["--image", image], { defaultPort: true });
    assert.equal(new URL(server.url).origin, first.origin);
    page = await open(browser, server.url);
    await page.getByRole("button", { name: /^Columns/ }).click();
    assert.equal(await fitColumnChecked(page), true);
    await page.getByRole("button", { name: /^Columns/ }).click();
  });

  it("exports the roles and the report with user:{slug}, and imports the file elsewhere", async () => {
    await page.getByRole("searchbox", { name: "search" }).fill(playerName);
    await page
      .getByRole("table", { name: "player list" })
      .getByRole("row", { name: `Open dossier for ${playerName}` })
      .first()
      .click();
    const [download] = await Promise.all([
      page.waitForEvent("download"),
      page.getByRole("button", { name: "Export roles…" }).click(),
    ]);
    assert.equal(download.suggestedFilename(), "quorvane-roles.json");
    rolesFile = await download.path();
    const saved = JSON.parse(readFileSync(rolesFile, "utf8")) as {
      version: number;
      data: { name: string; weights: Record<string, number> }[];
    };
    assert.equal(saved.version, 1);
    assert.deepEqual(
      saved.data.map((r) => [r.name, r.weights.Pace, r.weights.Finishing, r.weights.Corners]),
      [["Quick Wide", 5, 3, 0]],
    );

    await browser.grantPermissions(["clipboard-read", "clipboard-write"], {
      origin: new URL(server.url).origin,
    });
    await page.getByRole("button", { name: "JSON", exact: true }).click();
    await page.getByRole("button", { name: "Copied ✓" }).waitFor();
    const report = JSON.parse(await page.evaluate(() => navigator.clipboard.readText())) as {
      players: { name: string; roleFits: { ip: { roleId: string; name: string }[] } }[];
    };
    const own = report.players
      .find((p) => p.name === playerName)!
      .roleFits.ip.find((f) => f.roleId === "user:quick-wide");
    assert.equal(own?.name, "Quick Wide");

    // A fresh browser profile: a bad file is refused whole, the exported one comes in.
    const fresh = await launchBrowser();
    try {
      const other = await open(fresh, server.url);
      await openFirstPlayer(other);
      const bad = join(scratch, "bad-roles.json");
      writeFileSync(
        bad,
        JSON.stringify({ version: 1, data: [{ ...saved.data[0], weights: { Speed: 5 } }] }),
      );
      for (const [file, outcome] of [
        [bad, "Nothing imported: Role “Quick Wide”: “Speed” is not an attribute"],
        [rolesFile, "Imported 1 role"],
      ] as const) {
        const [chooser] = await Promise.all([
          other.waitForEvent("filechooser"),
          other.getByRole("button", { name: "Import roles…" }).click(),
        ]);
        await chooser.setFiles(file);
        await other.getByText(outcome, { exact: true }).waitFor();
      }
      await teamView(other);
      await other.getByRole("button", { name: /^Columns/ }).click();
      assert.equal(await fitColumnChecked(other), false);
      await other.getByRole("button", { name: /^Columns/ }).click();
      await openFirstPlayer(other);

      // Deleted after the confirmation: gone from the lists.
      // The same first player: the role's home slot is his best position.
      const entry = ipRoles(other).getByRole("button", { name: /^Quick Wide \(yours\)/ });
      await entry.waitFor();
      await ipRoles(other).getByRole("button", { name: "Edit role" }).click();
      const dialog = other.getByRole("dialog", { name: "Role editor" });
      await dialog.getByRole("button", { name: "Delete role" }).click();
      await dialog.getByRole("button", { name: "Yes, delete it" }).click();
      await dialog.waitFor({ state: "detached" });
      assert.equal(await entry.count(), 0);
    } finally {
      await fresh.close();
    }
  });
});
