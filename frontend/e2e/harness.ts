// Real parts for the end-to-end tests: the built program, synthetic memory images from
// quorvane-mkimage, and Debian's Chromium driven headless through playwright-core (never a
// downloaded browser).
import { spawn, spawnSync, type ChildProcess } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium, type BrowserContext, type Page } from "playwright-core";

const here = dirname(fileURLToPath(import.meta.url));
export const buildDir = resolve(process.env.QUORVANE_BUILD_DIR ?? join(here, "..", "..", "build"));
export const quorvane = join(buildDir, "quorvane");
export const chromiumPath = process.env.QUORVANE_CHROMIUM ?? "/usr/bin/chromium";
// Chromium without anything of its own running beside the page.
export const chromiumArgs = [
  "--no-sandbox",
  "--disable-gpu",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--no-first-run",
];

export const scratch = mkdtempSync(join(tmpdir(), "quorvane-e2e-"));
process.on("exit", () => rmSync(scratch, { recursive: true, force: true }));

export function makeImage(players: number, seed: number, extra: string[] = []): string {
  const path = join(scratch, `players-${players}-${seed}${extra.join("")}.qvmem`);
  const made = spawnSync(
    join(buildDir, "quorvane-mkimage"),
    ["--players", String(players), "--seed", String(seed), ...extra, "-o", path],
    { encoding: "utf8" },
  );
  if (made.status !== 0) throw new Error(`quorvane-mkimage failed: ${made.stderr}`);
  return path;
}

// What the command line reads from the same image: byte for byte what the bridge sends.
export function readWithCli(image: string): unknown {
  const read = spawnSync(quorvane, ["read", "--image", image], {
    encoding: "utf8",
    maxBuffer: 1 << 30,
  });
  if (read.status !== 0) throw new Error(`quorvane read failed: ${read.stderr}`);
  return JSON.parse(read.stdout);
}

export interface Served {
  url: string;
  stderr(): string;
  process: ChildProcess;
  exited: Promise<number | null>;
  stop(): Promise<void>;
}

// Starts `quorvane serve --no-open` and waits for the address it prints. Tests take any free port
// unless they ask for the program's own default (defaultPort), which only one test at a time can
// hold. With open, the server opens the browser itself (through whatever xdg-open env's PATH finds).
export function serve(
  args: string[] = [],
  options: {
    program?: string;
    env?: NodeJS.ProcessEnv;
    defaultPort?: boolean;
    open?: boolean;
  } = {},
): Promise<Served> {
  const port = args.includes("--port") || options.defaultPort ? [] : ["--port", "0"];
  const noOpen = options.open ? [] : ["--no-open"];
  const child = spawn(options.program ?? quorvane, ["serve", ...noOpen, ...port, ...args], {
    stdio: ["ignore", "pipe", "pipe"],
    env: options.env ?? process.env,
  });
  const exited = new Promise<number | null>((done) => child.once("exit", (code) => done(code)));
  let stderr = "";
  child.stderr.on("data", (chunk) => (stderr += String(chunk)));
  return new Promise((done, fail) => {
    let out = "";
    const onData = (chunk: Buffer) => {
      out += String(chunk);
      const match = /^(http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]{32})$/m.exec(out);
      if (!match) return;
      child.stdout.off("data", onData);
      done({
        url: match[1]!,
        stderr: () => stderr,
        process: child,
        exited,
        stop: async () => {
          if (child.exitCode === null) child.kill("SIGTERM");
          await exited;
        },
      });
    };
    child.stdout.on("data", onData);
    void exited.then((code) =>
      fail(new Error(`quorvane serve ended (${code}) before serving: ${stderr}`)),
    );
  });
}

export async function launchBrowser(): Promise<BrowserContext> {
  return chromium.launchPersistentContext(mkdtempSync(join(scratch, "profile-")), {
    executablePath: chromiumPath,
    headless: true,
    args: chromiumArgs,
  });
}

// Opens the first player of the table in the profile and gives his name.
export async function openFirstPlayer(page: Page): Promise<string> {
  const row = page
    .getByRole("table", { name: "player list" })
    .getByRole("row", { name: /^Open dossier for / })
    .first();
  const name = (await row.getAttribute("aria-label"))!.replace("Open dossier for ", "");
  await row.click();
  await page.getByRole("heading", { level: 2, name }).waitFor();
  return name;
}

export interface OpenList {
  server: Served;
  browser: BrowserContext;
  page: Page;
  close(): Promise<void>;
}

// Serves `args` (an image, options), opens the page in Chromium at `viewport` and waits for the
// player list.
export async function openPlayerList(
  args: string[],
  options: { env?: NodeJS.ProcessEnv; viewport?: { width: number; height: number } } = {},
): Promise<OpenList> {
  const server = await serve(args, { env: options.env });
  const browser = await launchBrowser();
  const page = browser.pages()[0] ?? (await browser.newPage());
  await page.setViewportSize(options.viewport ?? { width: 1280, height: 800 });
  await page.goto(server.url);
  await page.getByRole("table", { name: "player list" }).waitFor({ timeout: 60_000 });
  return {
    server,
    browser,
    page,
    close: async () => {
      await browser.close();
      await server.stop();
    },
  };
}
