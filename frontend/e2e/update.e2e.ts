// The update pop-up end to end: the served page in Chromium checks a loopback update server,
// offers the release, downloads it with progress and installs it into the portable folder the
// program runs from; a package signed by another key is refused on the page.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { copyFileSync, mkdirSync, readFileSync, writeFileSync, chmodSync } from "node:fs";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import type { BrowserContext, Page } from "playwright-core";
import { buildDir, launchBrowser, scratch, serve, type Served } from "./harness";

// The command line built with the test key made by the command-line suite's build.
const program = join(buildDir, "tests", "cli", "quorvane-update-under-test");
const testKey = join(buildDir, "tests", "cli", "keys", "test.key");
const shots = process.env.QUORVANE_SCREENSHOTS;

function run(cmd: string, args: string[]) {
  const done = spawnSync(cmd, args, { encoding: "utf8" });
  if (done.status !== 0) throw new Error(`${cmd} failed: ${done.stderr}`);
}

function makePackage(version: string, secretKey: string): { bytes: Buffer; signature: string } {
  const tree = join(scratch, `tree-${version}-${Math.random().toString(16).slice(2)}`);
  const top = join(tree, `quorvane-${version}-linux-x86_64`);
  mkdirSync(join(top, "bin"), { recursive: true });
  writeFileSync(join(top, "bin", "quorvane"), `#!/bin/sh\necho ${version}\n`);
  chmodSync(join(top, "bin", "quorvane"), 0o755);
  const archive = `${tree}.tar.gz`;
  run("tar", ["-czf", archive, "-C", tree, `quorvane-${version}-linux-x86_64`]);
  run("minisign", ["-S", "-s", secretKey, "-m", archive, "-t", `quorvane ${version}`]);
  return {
    bytes: readFileSync(archive),
    signature: readFileSync(`${archive}.minisig`).toString("base64"),
  };
}

describe("update pop-up in Chromium", () => {
  let updates: Server;
  let base = "";
  let pkg: { bytes: Buffer; signature: string };
  let offered: { bytes: Buffer; signature: string };
  let app: string;
  let served: Served;
  let browser: BrowserContext;
  let page: Page;

  before(async () => {
    pkg = makePackage("0.0.2", testKey);
    offered = pkg;
    // Sends the package without a length, in slow pieces, so the pop-up shows its download.
    updates = createServer((req, res) => {
      if (req.url === "/updates/linux/x86_64/0.0.1") {
        res.writeHead(200, { "content-type": "application/json" });
        res.end(
          JSON.stringify({
            version: "0.0.2",
            notes: "Reads faster and shows the scout board sooner.",
            pub_date: "2026-12-16T12:00:00Z",
            url: `${base}/pkg.tar.gz`,
            signature: offered.signature,
          }),
        );
      } else if (req.url === "/pkg.tar.gz") {
        res.writeHead(200, { "content-type": "application/octet-stream" });
        const pieces = 8;
        const bytes = offered.bytes;
        const size = Math.ceil(bytes.length / pieces);
        let i = 0;
        const next = () => {
          if (i >= pieces) return res.end();
          res.write(bytes.subarray(i * size, (i + 1) * size));
          i += 1;
          setTimeout(next, 250);
        };
        next();
      } else {
        res.writeHead(404).end();
      }
    });
    await new Promise<void>((done) => updates.listen(0, "127.0.0.1", done));
    base = `http://127.0.0.1:${(updates.address() as AddressInfo).port}`;

    app = join(scratch, "Quorvane");
    mkdirSync(join(app, "bin"), { recursive: true });
    copyFileSync(program, join(app, "bin", "quorvane"));
    chmodSync(join(app, "bin", "quorvane"), 0o755);
    served = await serve(["--port", "0"], {
      program: join(app, "bin", "quorvane"),
      env: {
        ...process.env,
        QUORVANE_UPDATE_ENDPOINT: `${base}/updates/{{target}}/{{arch}}/{{current_version}}`,
      },
    });
    browser = await launchBrowser();
    page = browser.pages()[0] ?? (await browser.newPage());
    await page.setViewportSize({ width: 1280, height: 800 });
  });

  after(async () => {
    await browser?.close();
    await served?.stop();
    updates?.close();
  });

  it("offers, downloads with progress and installs, then asks for the restart", async () => {
    await page.goto(served.url);
    const card = page.getByRole("dialog", { name: "Update available" });
    await card.getByText("Update available — v0.0.2").waitFor();
    assert.match(await card.innerText(), /Reads faster/);
    if (shots) await page.screenshot({ path: join(shots, "update-available.png") });

    await card.getByRole("button", { name: "Download" }).click();
    await card.getByText("Downloading update…").waitFor();
    const bar = card.getByRole("progressbar");
    await page.waitForFunction(
      () => document.querySelector('[role="progressbar"]')?.getAttribute("aria-valuenow") === "50",
    );
    assert.equal(await bar.getAttribute("aria-valuenow"), "50");
    if (shots) await page.screenshot({ path: join(shots, "update-downloading.png") });

    await page.waitForFunction(() => !document.querySelector('[role="progressbar"]'), null, {
      timeout: 15000,
    });
    assert.equal(await card.innerText(), "Update installed — relaunching…");
    // The program's folder now holds the new version, and the restart leaves the pop-up as it was.
    await served.exited;
    assert.equal(await card.innerText(), "Update installed — relaunching…");
    if (shots) await page.screenshot({ path: join(shots, "update-ready.png") });
    assert.equal(readFileSync(join(app, "bin", "quorvane"), "utf8"), "#!/bin/sh\necho 0.0.2\n");
  });

  it("refuses a package signed by another key and leaves the program as it was", async () => {
    const otherKey = join(scratch, "other.key");
    run("minisign", ["-G", "-f", "-W", "-p", join(scratch, "other.pub"), "-s", otherKey]);
    offered = makePackage("0.0.2", otherKey);
    const app2 = join(scratch, "Quorvane2");
    mkdirSync(join(app2, "bin"), { recursive: true });
    copyFileSync(program, join(app2, "bin", "quorvane"));
    chmodSync(join(app2, "bin", "quorvane"), 0o755);
    const before = readFileSync(join(app2, "bin", "quorvane"));
    served = await serve(["--port", "0"], {
      program: join(app2, "bin", "quorvane"),
      env: {
        ...process.env,
        QUORVANE_UPDATE_ENDPOINT: `${base}/updates/{{target}}/{{arch}}/{{current_version}}`,
      },
    });
    await page.goto(served.url);
    const card = page.getByRole("dialog", { name: "Update available" });
    await card.getByRole("button", { name: "Download" }).click();
    await card.getByText(/^Update failed: The package was signed with another key/).waitFor({
      timeout: 15000,
    });
    if (shots) await page.screenshot({ path: join(shots, "update-failed.png") });
    assert.ok(before.equals(readFileSync(join(app2, "bin", "quorvane"))));
    await card.getByRole("button", { name: "Dismiss" }).click();
    assert.equal(await card.count(), 0);
  });
});
