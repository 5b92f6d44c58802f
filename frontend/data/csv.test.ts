import { describe, expect, it } from "vitest";
import { makePlayer } from "./testPlayers.ts";
import { extraColumn, type ColumnDef } from "./columns.ts";
import { byteOrderMark, csvDocument, csvField, csvText } from "./csv.ts";
import { exactKnowledge } from "./player.ts";
import { playerColumns } from "./playerColumns.ts";

describe("csvField", () => {
  it.each<[string, number | string | null, string]>([
    ["plain text", "Rafe Dunmore", "Rafe Dunmore"],
    ["a comma", "Dunmore, Rafe", '"Dunmore, Rafe"'],
    ["quotes", 'Rafe "the Wall" Dunmore', '"Rafe ""the Wall"" Dunmore"'],
    ["a line feed", "two\nlines", '"two\nlines"'],
    ["a carriage return and line feed", "two\r\nlines", '"two\r\nlines"'],
    ["accents", "Sérgio Ñúñez Øberg", "Sérgio Ñúñez Øberg"],
    ["a formula", "=SUM(1)", "'=SUM(1)"],
    ["a plus", "+44 20", "'+44 20"],
    ["a minus", "-2+3", "'-2+3"],
    ["an at sign", "@cmd", "'@cmd"],
    ["a leading tab", "\tx", "'\tx"],
    ["a formula with a comma", '=HYPERLINK("x",1)', `"'=HYPERLINK(""x"",1)"`],
    ["a number", 12_500_000, "12500000"],
    ["a fraction", 14.5, "14.5"],
    ["a range", "12–15", "12–15"],
    ["nothing", null, ""],
    ["not a number", Number.NaN, ""],
  ])("writes %s", (_label, value, field) => {
    expect(csvField(value)).toBe(field);
  });
});

// The table's own text, number and money columns, then two added ones.
const columns: ColumnDef[] = [
  ...playerColumns("EUR").filter((column) =>
    ["name", "age", "value", "wage", "contract"].includes(column.key),
  ),
  extraColumn("pa", { mode: "full", knowledge: () => exactKnowledge }),
  extraColumn("Pace", {
    mode: "scout",
    knowledge: () => ({ ...exactKnowledge, Pace: { lo: 12, hi: 15 } }),
  }),
];

describe("csvText", () => {
  const players = [
    makePlayer(1, 10, {
      name: 'José, "Pepe" Álvarez',
      age: 19,
      value: 1_150_000,
      wage: 42_500,
      pa: 171,
      contractExpiry: "2027-06-30",
    }),
    makePlayer(2, 10, { name: "=cmd|' /C calc'!A0", age: 30, value: null, wage: null }),
  ];

  it("writes the table's columns in order, money as plain numbers named with the currency", () => {
    const text = csvText(players, columns, "EUR");
    expect(text.split("\r\n")).toEqual([
      "UID,Name,Age,Value (EUR),Wage (EUR),Contract,PA,Pace",
      '1,"José, ""Pepe"" Álvarez",19,1150000,42500,2027-06-30,171,12–15',
      "2,'=cmd|' /C calc'!A0,30,,,,140,12–15",
      "",
    ]);
  });

  it("opens a saved file with the byte-order mark, and only that", () => {
    const file = csvDocument(players, columns, "GBP");
    expect(file.startsWith(byteOrderMark + "UID,Name,Age,Value (GBP),Wage (GBP)")).toBe(true);
    expect(file.slice(1)).toBe(csvText(players, columns, "GBP"));
    expect(new TextEncoder().encode(file).slice(0, 3)).toEqual(new Uint8Array([0xef, 0xbb, 0xbf]));
  });

  it("writes tab-separated text by the same rules, quoting what holds a tab", () => {
    const tabbed = [makePlayer(3, 10, { name: "Tab\there", age: 22 })];
    expect(
      csvText([...players, ...tabbed], columns.slice(0, 2), "EUR", "\t").split("\r\n"),
    ).toEqual([
      "UID\tName\tAge",
      '1\t"José, ""Pepe"" Álvarez"\t19',
      "2\t'=cmd|' /C calc'!A0\t30",
      '3\t"Tab\there"\t22',
      "",
    ]);
  });

  it("writes only the header for an empty list", () => {
    expect(csvText([], columns.slice(0, 2), "GBP")).toBe("UID,Name,Age\r\n");
  });
});
