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

  // Self time per function, the page's own code by name and place.
  const byId = new Map(profile.nodes.map((node) => [node.id, node]));
  const self = new Map<string, number>();
  profile.samples.forEach((id, i) => {
    const frame = byId.get(id)!.callFrame;
    const where = frame.url
      ? `${frame.url.replace(/^.*\//, "")}:${frame.lineNumber + 1}:${frame.columnNumber + 1} ${sourceAt(frame)}`
      : "";
    const key = `${frame.functionName || "(anonymous)"} ${where}`.trim();
    self.set(key, (self.get(key) ?? 0) + (profile.timeDeltas[i] ?? 0) / 1000);
  });
  console.log("  page thread, self time by function (top 25):");
  for (const [key, ms] of [...self].sort((a, b) => b[1] - a[1]).slice(0, 25)) {
    console.log(`    ${ms.toFixed(0).padStart(7)} ms  ${key}`);
  }
} finally {
  await page.close();
  await server.stop();
}
