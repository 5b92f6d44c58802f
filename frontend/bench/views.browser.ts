// Browser timings of the analytic views and the exports on a 70,000-player save, in Debian's
// Chromium against quorvane serve --image: opening a profile from the table, switching player in
// the profile's column, the scout board's first rows after "Moneyball", the Best XI panel over
// the players 21 or younger, and each export from the click to its caption with the longest the
// page left a click waiting meanwhile. Each figure is printed with its ratio to a baseline
// measured in the same run (a mode switch that redraws the table and computes no analytics);
// the reports also with their ratio to building the same report in Node.
//
//   QUORVANE_BUILD_DIR=../build node --import tsx bench/views.browser.ts
import type { Page } from "playwright-core";
import { exportReport } from "../analytics/export";
import { exactKnowledge, normalizePlayerRecord, type PlayerRecord } from "../data/player";
import { launchBrowser, makeImage, readWithCli, serve } from "../e2e/harness";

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

// Clicks an export button and waits for its caption, in the page; with the longest task the
// page ran meanwhile (a click waits at most that long).
async function timedExport(page: Page, name: string): Promise<{ ms: number; longest: number }> {
  await page.evaluate("globalThis.__name ??= (f) => f");
  return page.evaluate(
    (name) =>
      new Promise<{ ms: number; longest: number }>((resolve, reject) => {
        const button = [...document.querySelectorAll("button")].find((b) => b.textContent === name);
        if (!button) return reject(new Error(`no button ${name}`));
        let longest = 0;
        const observer = new PerformanceObserver((list) => {
          for (const entry of list.getEntries()) longest = Math.max(longest, entry.duration);
        });
        observer.observe({ type: "longtask" });
        const start = performance.now();
        button.click();
        const poll = () => {
          if (/✓$/.test(button.textContent ?? "")) {
            const ms = performance.now() - start;
            // Tasks are reported after they end: one frame more to hear the last.
            requestAnimationFrame(() => {
              observer.disconnect();
              resolve({ ms, longest });
            });
          } else if (performance.now() - start > 900_000)
            reject(new Error(`no caption on ${name}`));
          else requestAnimationFrame(poll);
        };
        poll();
      }),
    name,
  );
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

  // The plot's holder names the axes it last drew.
  const axis = await page.evaluate(
    () =>
      new Promise<number>((resolve, reject) => {
        const drawn = () =>
          document.querySelector('[aria-label^="Scatter of"]')?.getAttribute("data-axes");
        const select = document.querySelector<HTMLSelectElement>(
          '[aria-label="Scatter"] label select',
        )!;
        const start = performance.now();
        select.value = "ca";
        select.dispatchEvent(new Event("change", { bubbles: true }));
        const poll = () => {
          if (drawn()?.startsWith("ca,"))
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

  // The exports of every player, in Scout mode with the team view, as a user would after a read.
  await page.keyboard.press("Escape");
  await page.locator("[data-slot]").first().waitFor({ state: "detached" });
  await page.getByLabel("Age maximum").fill("");
  await page
    .getByRole("navigation", { name: "Views" })
    .getByRole("button", { name: "Team" })
    .click();
  // The scatter before the exports: a report of hundreds of megabytes keeps the garbage collector
  // busy for a while after its caption, which is not what opening a view costs.
  const scatter = await scatterFigures(page);
  await page
    .getByRole("navigation", { name: "Views" })
    .getByRole("button", { name: "Team" })
    .click();
  const listed = await page.getByText(/^\d+ of \d+$/).textContent();
  const csv = await timedExport(page, "CSV");
  const markdown = await timedExport(page, "MD");
  const json = await timedExport(page, "JSON");

  // The same reports built in Node from the same read.
  const read = readWithCli(image) as {
    players: PlayerRecord[];
    provenance: "approx";
    currency?: string;
  };
  const players = read.players.map(normalizePlayerRecord);
  const inNode = (format: string) => {
    const start = performance.now();
    exportReport({
      players,
      reader: {
        getPlayers: () => players,
        getKnowledge: () => exactKnowledge,
        rangeProvenance: () => read.provenance,
      },
      mode: "scout",
      view: "team",
      currency: read.currency ?? "GBP",
      format,
    });
    return performance.now() - start;
  };
  const nodeMarkdown = inNode("markdown");
  const nodeJson = inNode("json");

  const line = (label: string, ms: number, goal: number) =>
    console.log(
      `${label.padEnd(44)} ${ms.toFixed(0).padStart(6)} ms  ${(ms / baseline).toFixed(1).padStart(6)}× baseline  goal < ${goal} ms ${ms < goal ? "met" : "MISSED"}`,
    );
  console.log(
    `${"baseline: mode switch redrawing the table".padEnd(44)} ${baseline.toFixed(0).padStart(6)} ms`,
  );
  line("profile opened from the table", open, 100);
  line(`player switch in the column (median of ${SWITCHES})`, median(switches), 100);
  line("Moneyball to the first board rows", board, 1000);
  line(`Best XI panel (${shown} visible, 21 or younger)`, bestXi, 500);
  const answering = (label: string, run: { longest: number }) =>
    console.log(
      `${label.padEnd(44)} ${run.longest.toFixed(0).padStart(6)} ms  longest task, goal < 100 ms ${run.longest < 100 ? "met" : "MISSED"}`,
    );
  line(`CSV click to caption (${listed} listed)`, csv.ms, 1000);
  answering("  page answering during the CSV", csv);
  for (const [label, run, node] of [
    ["MD", markdown, nodeMarkdown],
    ["JSON", json, nodeJson],
  ] as const) {
    console.log(
      `${`${label} click to caption`.padEnd(44)} ${run.ms.toFixed(0).padStart(6)} ms  ${(run.ms / node).toFixed(2).padStart(6)}× the same report in Node (${node.toFixed(0)} ms)  goal ≤ 2× ${run.ms <= 2 * node ? "met" : "MISSED"}`,
    );
    answering(`  page answering during the ${label}`, run);
  }
  for (const [label, ms, goal] of scatter) line(label, ms, goal);
} finally {
  await browser.close();
  await served.stop();
}
