import { describe, expect, it, vi } from "vitest";
import { SampleReader } from "../data/sample.ts";
import type { AppStore } from "../data/store.ts";
import { readDevMode } from "./devMode.ts";
import { deliverText, type ExportTarget } from "./exportAction.ts";
import { mainAreaKind, type MainAreaInputs } from "./mainArea.ts";
import { playerColumns } from "./playerColumns.ts";
import { groupDigits, progressLine } from "./startupText.ts";
import { headerText, initialSort, nextSort } from "./tableSort.ts";
import { virtualRange } from "./virtualRange.ts";

const players = new SampleReader().getPlayers();

describe("virtualRange", () => {
  it.each([
    ["an empty list", [0, 40, 400, 0], [0, 0, 0, 0]],
    ["a row height of 0", [0, 0, 400, 10], [0, 0, 0, 0]],
    ["an unmeasured viewport: every row", [0, 40, 0, 1000], [0, 1000, 0, 40_000]],
    ["the top of 1,000 rows", [0, 40, 400, 1000], [0, 14, 0, 40_000]],
    ["4,000 pixels down", [4000, 40, 400, 1000], [96, 114, 3840, 40_000]],
    ["the very end", [39_600, 40, 400, 1000], [986, 1000, 39_440, 40_000]],
  ] as const)("%s", (_, [offset, row, viewport, total], [start, end, top, height]) => {
    expect(virtualRange(offset, row, viewport, total)).toEqual({
      startIndex: start,
      endIndex: end,
      offsetTop: top,
      totalHeight: height,
    });
  });
});

describe("table sort", () => {
  it("toggles the active column and starts any other ascending", () => {
    const clicks = ["age", "age", "name", "name", "name"] as const;
    const seen = clicks.reduce<[string, string][]>((log, key) => {
      const before = log.at(-1);
      const sort = nextSort(
        before ? { key: before[0], direction: before[1] as "asc" } : initialSort,
        key,
      );
      return [...log, [sort.key, sort.direction]];
    }, []);
    expect(seen).toEqual([
      ["age", "asc"],
      ["age", "desc"],
      ["name", "asc"],
      ["name", "desc"],
      ["name", "asc"],
    ]);
  });

  it("marks only the active header", () => {
    expect(headerText("Best Position", "best", initialSort)).toBe("Best Position ▲");
    expect(headerText("Age", "age", { key: "age", direction: "desc" })).toBe("Age ▼");
    expect(headerText("Name", "name", initialSort)).toBe("Name");
  });
});

describe("playerColumns", () => {
  const columns = playerColumns("GBP");
  const byKey = Object.fromEntries(columns.map((c) => [c.key, c]));

  it("lists the nine columns in order, Foot and Status not sortable", () => {
    expect(columns.map((c) => c.label)).toEqual([
      "Name",
      "Age",
      "Position(s)",
      "Foot",
      "Value",
      "Wage",
      "Contract",
      "Best Position",
      "Status",
    ]);
    expect(columns.filter((c) => !c.sortable).map((c) => c.key)).toEqual(["foot", "status"]);
    expect(columns.filter((c) => c.numeric).map((c) => c.key)).toEqual(["age", "value", "wage"]);
  });

  it("shows dashes for what a player lacks and sorts missing money as -1", () => {
    const bare = { ...players[0]!, positionFamiliarity: {}, value: null, contractExpiry: null };
    expect(byKey.positions!.cell(bare)).toBe("—");
    expect(byKey.best!.cell(bare)).toBe("—");
    expect(byKey.value!.cell(bare)).toBe("—");
    expect(byKey.value!.sortVal(bare)).toBe(-1);
    expect(byKey.contract!.cell(bare)).toBe("—");
    expect(byKey.contract!.sortVal(bare)).toBe("");
    expect(byKey.name!.sortVal({ ...bare, name: "Édith ABEL" })).toBe("édith abel");
  });
});

describe("main area", () => {
  const base: MainAreaInputs = { connState: "connected", players, mode: "scout", view: "team" };
  it.each([
    [{ connState: "connecting" }, "startup"],
    [{ connState: "no-game" }, "no-game"],
    [{ connState: "error" }, "error"],
    [{ players: [] }, "no-players"],
    [{ mode: "moneyball", view: "player" }, "scout-board"],
    [{ mode: "moneyball", view: "nation" }, "scout-board"],
    [{ view: "player" }, "player"],
    [{ view: "team" }, "table"],
    [{ view: "nation" }, "table"],
    [{ view: "progress" }, "progress"],
    [{ view: "progress", mode: "moneyball" }, "progress"],
    [{ view: "progress", connState: "no-game" }, "progress"],
    [{ view: "progress", players: [] }, "progress"],
    [{ connState: "idle" }, "table"],
  ] as [Partial<AppStore>, string][])("%j shows %s", (change, kind) => {
    expect(mainAreaKind({ ...base, ...change })).toBe(kind);
  });
});

describe("start-up line", () => {
  it.each([
    [null, "Locating squad data…"],
    [{ phase: "scanning", done: 0, total: 0 }, "Locating squad data…"],
    [{ phase: "reading", done: 0, total: 0 }, "Locating squad data…"],
    [{ phase: "reading", done: 512, total: 1024 }, "Reading players… 512 / 1,024"],
    [{ phase: "reading", done: 70_000, total: 1_234_567 }, "Reading players… 70,000 / 1,234,567"],
  ])("%j reads %s", (progress, line) => {
    expect(progressLine(progress)).toBe(line);
  });

  it("groups digits by three from the right", () => {
    expect([0, 999, 1000, 1024, 100_000].map(groupDigits)).toEqual([
      "0",
      "999",
      "1,000",
      "1,024",
      "100,000",
    ]);
  });
});

describe("developer mode", () => {
  const storage = (value: string | null) => () => ({ getItem: () => value });
  it.each([
    ["?dev=1", null, true],
    ["?dev=0", null, false],
    ["", "0", true],
    ["", "", false],
    ["", null, false],
  ])("address %j with stored %j is %s", (search, stored, on) => {
    expect(readDevMode(search, storage(stored))).toBe(on);
  });

  it("is off when storage cannot be read", () => {
    const broken = () => ({
      getItem: (): string | null => {
        throw new Error("denied");
      },
    });
    expect(readDevMode("", broken)).toBe(false);
  });
});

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
