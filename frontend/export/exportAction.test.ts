import { describe, expect, it, vi } from "vitest";
import { deliverText, type ExportTarget } from "./exportAction.ts";

describe("export delivery", () => {
  function target(clipboard: ExportTarget["clipboard"]) {
    const download = vi.fn<ExportTarget["download"]>();
    return { clipboard, download };
  }

  it("copies to the clipboard when it may", async () => {
    const writeText = vi.fn(() => Promise.resolve());
    const to = target({ writeText });
    expect(await deliverText("{}", "json", to)).toBe("copied");
    expect(writeText).toHaveBeenCalledWith("{}");
    expect(to.download).not.toHaveBeenCalled();
  });

  it.each([
    ["a refused clipboard", { writeText: () => Promise.reject(new Error("denied")) }],
    ["no clipboard", null],
  ])("saves a file with %s, and says so", async (_, clipboard) => {
    const json = target(clipboard);
    expect(await deliverText("{}", "json", json)).toBe("saved");
    expect(json.download).toHaveBeenCalledWith("{}", "quorvane-export.json", "application/json");
    const md = target(clipboard);
    expect(await deliverText("# x", "markdown", md)).toBe("saved");
    expect(md.download).toHaveBeenCalledWith("# x", "quorvane-export.md", "text/markdown");
  });
});
