// The shell in Debian's Chromium against `quorvane serve --image` of 70,000 players: time from
// navigation to the first table rows and to the end of the read, keystroke-to-counter times of
// the search box, and the time of a sort click. Beside them, a bare keystroke (an input that
// only writes its text into the page) measured in the same run, so machines of different speed
// compare by ratio. Goals: keystroke median < 30 ms and worst < 100 ms, sort click < 150 ms.
// First of all, page opened → first table row in a Chromium nobody else listens to (see
// bareChromium.ts), beside `quorvane read --image` of the same image in the same run, and the
// page's JS heap after the read. Goals: at most 4× the read and under 2 s; heap < 150 MB.
import { spawnSync } from "node:child_process";
import { cpus, loadavg } from "node:os";
import type { Locator } from "playwright-core";
import { launchBrowser, makeImage, quorvane, serve } from "../e2e/harness";
import { firstRowAfterOpening, openBarePage } from "./bareChromium";

const players = Number(process.env.QUORVANE_BENCH_PLAYERS ?? 70_000);
const keystrokeMedianGoalMs = 30;
const keystrokeWorstGoalMs = 100;
const sortGoalMs = 150;
const firstRowsGoalMs = 1000;

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)] ?? NaN;
}

const verdict = (ok: boolean) => (ok ? "meets" : "MISSES");

interface Probe {
  marks: number[];
  keyAt: number;
}

declare global {
  interface Window {
    probe: Probe;
  }
}

const image = makeImage(players, 2026);
const server = await serve(["--image", image]);

// The command line's read of the same image, best of three, and the page's first row, best of two.
function cliReadMs(): number {
  const start = performance.now();
  const read = spawnSync(quorvane, ["read", "--image", image], { stdio: "ignore" });
  if (read.status !== 0) throw new Error("quorvane read failed");
  return performance.now() - start;
}
const cliMs = Math.min(cliReadMs(), cliReadMs(), cliReadMs());
const firstRows: number[] = [];
let heapMb = 0;
for (let run = 0; run < 2; run++) {
  const bare = await openBarePage();
  try {
    firstRows.push(await firstRowAfterOpening(bare, server.url));
    await bare.waitFor(`/^\\d+ of \\d+$/m.test(document.body.innerText)`);
    // The snapshot's worker finishes, then the heap as the page keeps it.
    await new Promise((wake) => setTimeout(wake, 3000));
    await bare.send("HeapProfiler.collectGarbage");
    const heap = await bare.send<{ usedSize: number }>("Runtime.getHeapUsage");
    heapMb = Math.max(heapMb, heap.usedSize / 2 ** 20);
  } finally {
    await bare.close();
  }
}
const firstRowMs = Math.min(...firstRows);
const firstRowRatio = firstRowMs / cliMs;
const firstRowGoalRatio = 4;
const firstRowGoalMs = 2000;
const heapGoalMb = 150;
const browser = await launchBrowser();
try {
  const page = await browser.newPage();
  await page.setViewportSize({ width: 1280, height: 800 });

  // Wall-clock times of the first read-batch frame, the first row and the read's end.
  let firstBatchAt = 0;
  page.on("websocket", (socket) =>
    socket.on("framereceived", ({ payload }) => {
      // A batch is a text event, or the one binary message the server sends (the compact form).
      const batch = typeof payload !== "string" || payload.includes('"read-batch"');
      if (!firstBatchAt && batch) firstBatchAt = Date.now();
    }),
  );
  await page.addInitScript(() => {
    window.probe = { marks: [], keyAt: 0 };
    new MutationObserver((_, observer) => {
      if (document.querySelector("[aria-label='player list'] [role='row'][data-uid]")) {
        window.probe.marks.push(Date.now());
        observer.disconnect();
      }
    }).observe(document, { subtree: true, childList: true });
  });
  const navigatedAt = Date.now();
  await page.goto(server.url);
  await page.getByText(/^\d+ of \d+$/).waitFor({ timeout: 600_000 });
  const firstRowAt = await page.evaluate(() => window.probe.marks[0] ?? 0);
  const readDoneAt = firstRowAt;
  const total = Number((await page.getByText(/^\d+ of \d+$/).textContent())!.split(" of ")[1]);

  // Keydown to the changed text, measured in the page: keydown timestamp to the mutation.
  async function keystrokes(input: Locator, watched: Locator, keys: string[]): Promise<number[]> {
    const field = await input.elementHandle();
    const target = await watched.elementHandle();
    await page.evaluate(
      ([fieldElement, watchedElement]) => {
        fieldElement.addEventListener(
          "keydown",
          (event) => (window.probe.keyAt = event.timeStamp),
          true,
        );
        new MutationObserver(() =>
          window.probe.marks.push(performance.now() - window.probe.keyAt),
        ).observe(watchedElement, { subtree: true, childList: true, characterData: true });
        window.probe.marks = [];
        (fieldElement as HTMLElement).focus();
      },
      [field, target] as const,
    );
    const times: number[] = [];
    for (const key of keys) {
      const before = await page.evaluate(() => window.probe.marks.length);
      await page.keyboard.press(key);
      await page.waitForFunction((n) => window.probe.marks.length > n, before);
      times.push(await page.evaluate((n) => window.probe.marks[n]!, before));
      await page.waitForTimeout(30);
    }
    return times;
  }

  const keys = ["a", "Backspace", "e", "Backspace", "o", "Backspace", "i", "Backspace", "u"];
  const pattern = [...keys, "Backspace", "r", "Backspace", "n", "Backspace", "l", "Backspace"];
  const twenty = [...pattern, "s", "Backspace", "t", "Backspace"].slice(0, 20);

  // A read that fails after its players arrived leaves the table; say so rather than time out.
  if ((await page.getByText(/^\d+ of \d+$/).count()) === 0) {
    throw new Error(
      `the table went away after the read: ${await page.locator("main").innerText()}`,
    );
  }

  // Baseline: the same keys into a bare input whose handler writes its text into the page.
  await page.evaluate(() => {
    const box = document.createElement("div");
    box.id = "bench-baseline";
    box.style.cssText = "position:fixed;left:0;bottom:0;z-index:999;background:#000";
    box.innerHTML = '<input id="bench-input"><span id="bench-text"></span>';
    document.body.append(box);
    const input = box.querySelector("input")!;
    input.addEventListener("input", () => (box.querySelector("span")!.textContent = input.value));
  });
  const baseline = await keystrokes(
    page.locator("#bench-input"),
    page.locator("#bench-text"),
    twenty,
  );
  await page.evaluate(() => document.getElementById("bench-baseline")!.remove());

  if ((await page.getByText(/^\d+ of \d+$/).count()) === 0) {
    throw new Error(`the table went away: ${await page.locator("main").innerText()}`);
  }
  const search = await keystrokes(
    page.getByRole("searchbox", { name: "search" }),
    page.getByText(/^\d+ of \d+$/),
    twenty,
  );

  // Sort clicks: click to the first changed row.
  const sortTimes: number[] = [];
  for (const label of ["Age", "Age ▲", "Name"]) {
    await page.evaluate(() => {
      window.probe.marks = [];
      const start = performance.now();
      new MutationObserver((_, observer) => {
        window.probe.marks.push(performance.now() - start);
        observer.disconnect();
      }).observe(
        document.querySelector("[aria-label='player list'] [role='rowgroup'] + [role='rowgroup']")!,
        {
          subtree: true,
          childList: true,
          characterData: true,
        },
      );
      window.probe.keyAt = start;
    });
    await page
      .locator("button", { hasText: new RegExp(`^${label.replace("▲", "\\u25B2")}$`) })
      .click();
    await page.waitForFunction(() => window.probe.marks.length > 0);
    sortTimes.push(await page.evaluate(() => window.probe.marks[0]!));
  }

  const rows = await page.locator("[aria-label='player list'] [role='row'][data-uid]").count();
  const base = median(baseline);
  const fmt = (ms: number) => `${ms.toFixed(1)} ms`;
  const ratio = (ms: number) => `${(ms / base).toFixed(1)}×`;
  const firstRowsAfterBatch = firstRowAt - firstBatchAt;

  console.log(`machine: ${cpus().length} cores, load average ${loadavg()[0]!.toFixed(1)}`);
  console.log(`shell in Chromium, ${total} players read from a ${players}-player image`);
  console.log(`  quorvane read --image (baseline)    ${fmt(cliMs)}`);
  console.log(
    `  page opened → first table row       ${fmt(firstRowMs)} (${firstRowRatio.toFixed(1)}× the read; ` +
      `goal ≤ ${firstRowGoalRatio}×: ${verdict(firstRowRatio <= firstRowGoalRatio)}, ` +
      `< ${firstRowGoalMs} ms: ${verdict(firstRowMs < firstRowGoalMs)}; runs ${firstRows.map(fmt).join(", ")})`,
  );
  console.log(
    `  page JS heap after the read         ${heapMb.toFixed(1)} MB (goal < ${heapGoalMb} MB: ${verdict(heapMb < heapGoalMb)})`,
  );
  console.log("  through Playwright, which copies every socket frame into its own stream:");
  console.log(`  navigation → first read-batch       ${fmt(firstBatchAt - navigatedAt)}`);
  console.log(
    `  navigation → first table rows       ${fmt(firstRowAt - navigatedAt)} ` +
      `(${fmt(firstRowsAfterBatch)} after the first batch; goal < ${firstRowsGoalMs} ms: ${verdict(firstRowsAfterBatch < firstRowsGoalMs)})`,
  );
  console.log(`  navigation → read complete          ${fmt(readDoneAt - navigatedAt)}`);
  console.log(`  bare keystroke (baseline), median   ${fmt(base)}`);
  console.log(
    `  keystroke → counter, median         ${fmt(median(search))} (${ratio(median(search))}; goal < ${keystrokeMedianGoalMs} ms: ${verdict(median(search) < keystrokeMedianGoalMs)})`,
  );
  console.log(
    `  keystroke → counter, worst of 20    ${fmt(Math.max(...search))} (${ratio(Math.max(...search))}; goal < ${keystrokeWorstGoalMs} ms: ${verdict(Math.max(...search) < keystrokeWorstGoalMs)})`,
  );
  console.log(
    `  sort click → rows, worst of 3       ${fmt(Math.max(...sortTimes))} (${sortTimes.map(fmt).join(", ")}; goal < ${sortGoalMs} ms: ${verdict(Math.max(...sortTimes) < sortGoalMs)})`,
  );
  console.log(`  row elements in the page            ${rows}`);
} finally {
  await browser.close();
  await server.stop();
}
