// Browser timings of the analytic views on a 70,000-player save, in Debian's Chromium against
// quorvane serve --image: opening a profile from the table, switching player in the profile's
// column, the scout board's first rows after "Moneyball", and the Best XI panel over about
// 20,000 visible players. Each figure is printed with its ratio to a baseline measured in the
// same run (a mode switch that redraws the table and computes no analytics).
//
//   QUORVANE_BUILD_DIR=../build node --import tsx bench/views.browser.ts
import type { Page } from "playwright-core";
import { launchBrowser, makeImage, serve } from "../e2e/harness";

const PLAYERS = Number(process.env.QUORVANE_BENCH_PLAYERS ?? 70_000);
const SWITCHES = 7;

// What to click or wait for: the elements a selector finds, narrowed to one text, to pressed
// buttons, or to a count of them.
interface Query {
  selector: string;
  text?: string;
  pressed?: boolean;
  count?: number;
}

// Clicks what `click` finds, then waits for what `ready` finds and one frame more, all inside
// the page so that the driver's round trips stay out of the figure.
async function timed(page: Page, click: Query, ready: Query): Promise<number> {
  // The script runner names inner functions through a helper the page does not have.
  await page.evaluate("globalThis.__name ??= (f) => f");
  return page.evaluate(
    ([click, ready]) =>
      new Promise<number>((resolve, reject) => {
        const find = (query: Query): HTMLElement | undefined => {
          const all = [...document.querySelectorAll<HTMLElement>(query.selector)].filter(
            (e) =>
              (query.text === undefined || e.textContent === query.text) &&
              (!query.pressed || e.getAttribute("aria-pressed") === "true"),
          );
          if (query.count !== undefined) return all.length === query.count ? all[0] : undefined;
          return all[0];
        };
        const target = find(click);
        if (!target) return reject(new Error(`nothing to click: ${JSON.stringify(click)}`));
        const start = performance.now();
        target.click();
        const deadline = start + 60_000;
        const poll = () => {
          if (find(ready)) requestAnimationFrame(() => resolve(performance.now() - start));
          else if (performance.now() > deadline)
            reject(new Error(`never: ${JSON.stringify(ready)}`));
          else requestAnimationFrame(poll);
        };
        poll();
      }),
    [click, ready] as const,
  );
}

const modeButton = (text: string, pressed = false): Query => ({
  selector: '[aria-label="Mode"] button',
  text,
  pressed,
});

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)]!;
}

// The scatter over the whole list: opening it to its drawn points (Age against PA in Full
// mode), changing an axis, a dragged rectangle's "Filter to selection" to the updated counter,
// and opening it in Scout mode, whose default axis rates every player for his best role first.
async function scatterFigures(page: Page): Promise<[string, number, number][]> {
  const views = 'nav[aria-label="Views"] button';
  const drawn: Query = { selector: '[aria-label^="Scatter of"] canvas' };
  await page.keyboard.press("Escape");
  const clear = page.getByRole("button", { name: "Clear all filters" });
  if ((await clear.count()) > 0) await clear.click();
  await page.getByRole("group", { name: "Mode" }).getByRole("button", { name: "Full" }).click();
  const open = await timed(page, { selector: views, text: "Scatter" }, drawn);

  // The plot is drawn anew on a new canvas for the new axis.
  const axis = await page.evaluate(
    () =>
      new Promise<number>((resolve, reject) => {
        const canvas = () => document.querySelector('[aria-label^="Scatter of"] canvas');
        const before = canvas();
        const select = document.querySelector<HTMLSelectElement>(
          '[aria-label="Scatter"] label select',
        )!;
        const start = performance.now();
        select.value = "ca";
        select.dispatchEvent(new Event("change", { bubbles: true }));
        const poll = () => {
          const now = canvas();
          if (now && now !== before)
            requestAnimationFrame(() => resolve(performance.now() - start));
          else if (performance.now() - start > 60_000) reject(new Error("the axis never changed"));
          else requestAnimationFrame(poll);
        };
        poll();
      }),
  );

  const box = (await page.locator('[aria-label^="Scatter of"] .u-over').boundingBox())!;
  await page.mouse.move(box.x + box.width * 0.3, box.y + box.height * 0.3);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width * 0.6, box.y + box.height * 0.6, { steps: 5 });
  await page.mouse.up();
  const caption = (await page.getByText(/ in the selection/).textContent())!;
  const inside = /^(\d+) player/.exec(caption)![1]!;
  const filter = await timed(
    page,
    { selector: "button", text: "Filter to selection" },
    { selector: '[aria-label="Filter panel"] [aria-live]', text: `${inside} of ${PLAYERS}` },
  );

  await clear.click();
  await page.locator(views, { hasText: "Team" }).click();
  await page.getByRole("group", { name: "Mode" }).getByRole("button", { name: "Scout" }).click();
  const scout = await timed(page, { selector: views, text: "Scatter" }, drawn);
  return [
    [`scatter opened to its ${PLAYERS} points`, open, 300],
    ["scatter axis changed", axis, 200],
    [`"Filter to selection" (${inside} inside) to the counter`, filter, 100],
    ["scatter opened in Scout (best role fits rated)", scout, 300],
  ];
}

const image = makeImage(PLAYERS, 70);
const served = await serve(["--image", image]);
const browser = await launchBrowser();
try {
  const page = browser.pages()[0] ?? (await browser.newPage());
  await page.setViewportSize({ width: 1280, height: 800 });
  const loading = Date.now();
  await page.goto(served.url);
  await page.getByRole("table", { name: "player list" }).waitFor({ timeout: 600_000 });
  console.log(
    `${PLAYERS} players read and listed in ${((Date.now() - loading) / 1000).toFixed(1)} s`,
  );

  const baseline = median(
    await (async () => {
      const runs: number[] = [];
      for (let i = 0; i < 3; i++) {
        runs.push(await timed(page, modeButton("Full"), modeButton("Full", true)));
        runs.push(await timed(page, modeButton("Scout"), modeButton("Scout", true)));
      }
      return runs;
    })(),
  );

  await page.locator('[aria-label="player list"] [role="row"][data-uid]').first().waitFor();
  const open = await timed(
    page,
    { selector: '[aria-label="player list"] [role="row"][data-uid]' },
    { selector: "article h2" },
  );

  const switches: number[] = [];
  for (let i = 1; i <= SWITCHES; i++) {
    const next = `nav[aria-label="Players"] button[data-index="${i}"]`;
    const name = await page.locator(next).textContent();
    switches.push(await timed(page, { selector: next }, { selector: "article h2", text: name! }));
  }

  const board = await timed(page, modeButton("Moneyball"), {
    selector: '[aria-label="Scout board"] [aria-rowindex="2"]',
  });

  await page.getByRole("group", { name: "Mode" }).getByRole("button", { name: "Scout" }).click();
  await page
    .getByRole("navigation", { name: "Views" })
    .getByRole("button", { name: "Team" })
    .click();
  await page.getByLabel("Age maximum").fill("21");
  const shown = await page.getByText(/^\d+ of \d+$/).textContent();
  const bestXi = await timed(
    page,
    { selector: "button", text: "Best XI" },
    { selector: "[data-slot]", count: 11 },
  );

  const line = (label: string, ms: number, goal: number) =>
    console.log(
      `${label.padEnd(44)} ${ms.toFixed(0).padStart(6)} ms  ${(ms / baseline).toFixed(1).padStart(6)}× baseline  goal < ${goal} ms ${ms < goal ? "met" : "MISSED"}`,
    );
  console.log(
    `${"baseline: mode switch redrawing the table".padEnd(44)} ${baseline.toFixed(0).padStart(6)} ms`,
  );
  line("profile opened from the table", open, 100);
  line(`player switch in the column (median of ${SWITCHES})`, median(switches), 100);
  line("Moneyball to the first board rows", board, 2000);
  line(`Best XI panel (${shown} visible)`, bestXi, 1000);
  for (const [label, ms, goal] of await scatterFigures(page)) line(label, ms, goal);
} finally {
  await browser.close();
  await served.stop();
}
