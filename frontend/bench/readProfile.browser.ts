// Where the time of a large read goes in Chromium: `quorvane serve --image` of 70,000 players,
// the page opened, and a CPU profile of the page from navigation to the first table row and on to
// the end of the read. Prints the page's first row and the counter, the page's heap after the read,
// and the functions the page's thread spent its time in (names as the embedded build has them;
// build the front end with `npx vite build --minify false` and the program again to read them).
import { spawnSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { makeImage, quorvane, serve } from "../e2e/harness";
import { firstRowAfterOpening, openBarePage } from "./bareChromium";

const dist = join(dirname(fileURLToPath(import.meta.url)), "..", "dist");
const players = Number(process.env.QUORVANE_BENCH_PLAYERS ?? 70_000);

interface ProfileNode {
  id: number;
  callFrame: { functionName: string; url: string; lineNumber: number; columnNumber: number };
  children?: number[];
}
interface Profile {
  nodes: ProfileNode[];
  samples: number[];
  timeDeltas: number[];
}

// Marks the first row in the profile: a few milliseconds in a function of this name, called when
// the row is put in the document, split the samples into before and after it.
const marker = "__quorvaneFirstRowMark";
const markerProbe = `new MutationObserver((_, observer) => {
  if (document.querySelector('[role="row"][aria-label^="Open dossier for "]')) {
    observer.disconnect();
    (function ${marker}() { const t = performance.now(); while (performance.now() - t < 3); })();
  }
}).observe(document, { subtree: true, childList: true });`;

// A few characters of the page's script where a function starts, to name minified functions.
const scripts = new Map<string, string[]>();
function sourceAt(frame: ProfileNode["callFrame"]): string {
  const file = join(dist, "assets", frame.url.replace(/^.*\//, ""));
  if (!scripts.has(file))
    scripts.set(file, existsSync(file) ? readFileSync(file, "utf8").split("\n") : []);
  const line = scripts.get(file)![frame.lineNumber] ?? "";
  return JSON.stringify(line.slice(frame.columnNumber, frame.columnNumber + 70));
}

const image = makeImage(players, 2026);
const cliStart = performance.now();
spawnSync(quorvane, ["read", "--image", image], { stdio: "ignore", maxBuffer: 1 << 30 });
const cliMs = performance.now() - cliStart;

const server = await serve(["--image", image]);
const page = await openBarePage();
try {
  await page.send("Profiler.enable");
  await page.send("Profiler.setSamplingInterval", { interval: 1000 });
  await page.send("Profiler.start");
  await page.send("Page.enable");
  await page.send("Page.addScriptToEvaluateOnNewDocument", { source: markerProbe });
  const firstRow = await firstRowAfterOpening(page, server.url);
  const complete = await page.waitFor<number>(
    `/^\\d+ of \\d+$/m.test(document.body.innerText) && performance.now()`,
  );
  // The page settles: the snapshot is written after read-done.
  await new Promise((wake) => setTimeout(wake, 3000));
  const { profile } = await page.send<{ profile: Profile }>("Profiler.stop");
  await page.send("HeapProfiler.collectGarbage");
  const heap = await page.send<{ usedSize: number }>("Runtime.getHeapUsage");

  console.log(
    `${players} players; quorvane read --image of the same image: ${cliMs.toFixed(0)} ms`,
  );
  console.log(
    `  navigation → first table row      ${firstRow.toFixed(0)} ms (${(firstRow / cliMs).toFixed(1)}× the read)`,
  );
  console.log(`  navigation → counter shown         ${complete.toFixed(0)} ms (polled)`);
  console.log(`  page JS heap after the read       ${(heap.usedSize / 2 ** 20).toFixed(1)} MB`);

  // Self time per function, the page's own code by name and place, before the first row (up to
  // the marker's first sample) and in all.
  const byId = new Map(profile.nodes.map((node) => [node.id, node]));
  const firstMarked = profile.samples.findIndex(
    (id) => byId.get(id)!.callFrame.functionName === marker,
  );
  const before = new Map<string, number>();
  const self = new Map<string, number>();
  profile.samples.forEach((id, i) => {
    const frame = byId.get(id)!.callFrame;
    const where = frame.url
      ? `${frame.url.replace(/^.*\//, "")}:${frame.lineNumber + 1}:${frame.columnNumber + 1} ${sourceAt(frame)}`
      : "";
    const key = `${frame.functionName || "(anonymous)"} ${where}`.trim();
    const ms = (profile.timeDeltas[i] ?? 0) / 1000;
    self.set(key, (self.get(key) ?? 0) + ms);
    if (i < firstMarked) before.set(key, (before.get(key) ?? 0) + ms);
  });
  const top = (title: string, times: Map<string, number>, count: number) => {
    console.log(`  page thread, self time by function, ${title} (top ${count}):`);
    for (const [key, ms] of [...times].sort((a, b) => b[1] - a[1]).slice(0, count)) {
      console.log(`    ${ms.toFixed(0).padStart(7)} ms  ${key}`);
    }
  };
  // The snapshot's hand-over to its worker, callees and copies included (names need the build
  // without minifying).
  const parent = new Map<number, number>();
  for (const node of profile.nodes)
    for (const child of node.children ?? []) parent.set(child, node.id);
  const handOver = new Set(["postInPieces", "saveSnapshotOffThread", "recordSnapshot"]);
  let snapshotMs = 0;
  profile.samples.forEach((id, i) => {
    for (let at: number | undefined = id; at !== undefined; at = parent.get(at)) {
      if (handOver.has(byId.get(at)!.callFrame.functionName)) {
        snapshotMs += (profile.timeDeltas[i] ?? 0) / 1000;
        break;
      }
    }
  });
  console.log(`  page thread in the snapshot's hand-over ${snapshotMs.toFixed(0)} ms`);
  if (firstMarked >= 0) top("before the first row", before, 15);
  top("navigation to the end of the read and 3 s on", self, 25);
} finally {
  await page.close();
  await server.stop();
}
