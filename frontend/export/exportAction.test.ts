import { describe, expect, it, vi } from "vitest";
import { clipboardLimit, deliverText, type ExportTarget } from "./exportAction.ts";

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

describe("table and large exports", () => {
  it("saves the CSV as quorvane-players.csv with the byte-order mark, never the clipboard", async () => {
    const writeText = vi.fn(() => Promise.resolve());
    const download = vi.fn<ExportTarget["download"]>();
    expect(
      await deliverText(["UID,Name\r\n", "1,A\r\n"], "csv", { clipboard: { writeText }, download }),
    ).toBe("saved");
    expect(writeText).not.toHaveBeenCalled();
    expect(download).toHaveBeenCalledWith(
      ["\uFEFF", "UID,Name\r\n", "1,A\r\n"],
      "quorvane-players.csv",
      "text/csv;charset=utf-8",
    );
  });

  it.each([
    ["tab-separated text", "tsv", "UID\tName\r\n", "copied"],
    ["a report at the limit", "json", "x".repeat(clipboardLimit), "copied"],
    ["a report over the limit", "json", "x".repeat(clipboardLimit + 1), "saved"],
  ] as const)("delivers %s", async (_, format, text, outcome) => {
    const writeText = vi.fn(() => Promise.resolve());
    const download = vi.fn<ExportTarget["download"]>();
    expect(await deliverText([text], format, { clipboard: { writeText }, download })).toBe(outcome);
    expect(writeText).toHaveBeenCalledTimes(outcome === "copied" ? 1 : 0);
    if (outcome === "copied") expect(writeText).toHaveBeenCalledWith(text);
    else expect(download).toHaveBeenCalledWith([text], "quorvane-export.json", "application/json");
  });
});
