import { describe, expect, it, vi } from "vitest";
import { drain } from "../data/steps.ts";
import { clipboardLimit, deliverText, FileText, type ExportTarget } from "./exportAction.ts";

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

describe("a report's text gathered while it is written", () => {
  // Parts of 100,000 characters, each starting with its number, so that order and loss show.
  const part = (i: number) => `${i}:`.padEnd(100_000, String.fromCharCode(97 + (i % 26)));
  const cases: [string, "json" | "csv", number, "parts" | "blobs"][] = [
    ["a short report", "json", 3, "parts"],
    ["a report longer than the clipboard takes", "json", 200, "blobs"],
    ["a short table, always a file", "csv", 3, "blobs"],
  ];
  it.each(cases)("%s keeps every part, in order", async (_, format, count, form) => {
    const written: string[] = [];
    const file = new FileText(format, written);
    for (let i = 0; i < count; i++) {
      written.push(part(i));
      drain(file.gather());
      // What is gathered is let go: the page holds at most about one blob's worth besides.
      expect(written.reduce((n, p) => n + p.length, 0)).toBeLessThan(clipboardLimit + 700_000);
    }
    const whole = drain(file.finish());
    const expected = Array.from({ length: count }, (_, i) => part(i)).join("");
    expect([form, await new Blob([...whole]).text()]).toEqual([
      whole.every((p) => typeof p === "string") ? "parts" : "blobs",
      expected,
    ]);
  });
});
