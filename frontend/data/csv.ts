// The table as a spreadsheet reads it: RFC 4180 text with the table's own columns, money as
// plain numbers under a header that names the currency, and no cell a spreadsheet would run.
import type { ColumnDef } from "./columns.ts";
import type { Player } from "./player.ts";
import { drain } from "./steps.ts";

// Spreadsheet programs take the encoding from this mark; without it accents arrive garbled.
export const byteOrderMark = "\uFEFF";

// Money columns of the table: written as the amount itself, not the abbreviated text.
const moneyColumns: Readonly<Record<string, (player: Player) => number | null>> = {
  value: (player) => player.value ?? null,
  wage: (player) => player.wage ?? null,
};

const numberColumns: Readonly<Record<string, (player: Player) => number | null>> = {
  age: (player) => player.age,
};

// A text a spreadsheet would take for a formula (or a command, in some programs) starts with one
// of these; a leading apostrophe makes it plain text.
const formulaStart = /^[=+\-@\t\r]/;

export type Separator = "," | "\t";

const needsQuotes: Record<Separator, RegExp> = { ",": /[",\r\n]/, "\t": /["\t\r\n]/ };

export function csvField(value: number | string | null, separator: Separator = ","): string {
  if (value === null) return "";
  if (typeof value === "number") return Number.isFinite(value) ? String(value) : "";
  const text = formulaStart.test(value) ? `'${value}` : value;
  return needsQuotes[separator].test(text) ? `"${text.replaceAll('"', '""')}"` : text;
}

function header(column: ColumnDef, currency: string): string {
  return column.key in moneyColumns ? `${column.label} (${currency})` : column.label;
}

function cellReader(column: ColumnDef): (player: Player) => number | string | null {
  const number = moneyColumns[column.key] ?? numberColumns[column.key];
  if (number) return number;
  if (column.csv) return column.csv;
  return (player) => {
    const text = column.cell(player);
    // The table's dash for "nothing here" is an empty cell in a spreadsheet.
    return text === "—" ? null : text;
  };
}

// The player's id leads every line: two players of the same name stay apart in a sheet.
const uidCell = (player: Player) => player.uid;

const LINES_PER_STEP = 2000;

// One header line ("UID", then the given columns) and one line per player, each ended by CRLF,
// in parts of a few thousand lines with a pause (see steps.ts) after each; no byte-order mark
// (see csvDocument). Tab-separated text for pasting takes the same rules.
export function* csvParts(
  players: readonly Player[],
  columns: readonly ColumnDef[],
  currency: string,
  separator: Separator = ",",
): Generator<void, string[]> {
  const cells = [uidCell, ...columns.map(cellReader)];
  const names = ["UID", ...columns.map((column) => header(column, currency))];
  let lines = [names.map((name) => csvField(name, separator)).join(separator)];
  const parts: string[] = [];
  const fields = new Array<string>(cells.length);
  for (const player of players) {
    for (let c = 0; c < cells.length; c++) fields[c] = csvField(cells[c]!(player), separator);
    lines.push(fields.join(separator));
    if (lines.length === LINES_PER_STEP) {
      parts.push(lines.join("\r\n") + "\r\n");
      lines = [];
      yield;
    }
  }
  if (lines.length > 0) parts.push(lines.join("\r\n") + "\r\n");
  return parts;
}

export function csvText(
  players: readonly Player[],
  columns: readonly ColumnDef[],
  currency: string,
  separator: Separator = ",",
): string {
  return drain(csvParts(players, columns, currency, separator)).join("");
}

// The text of a saved .csv file.
export function csvDocument(
  players: readonly Player[],
  columns: readonly ColumnDef[],
  currency: string,
): string {
  return byteOrderMark + csvText(players, columns, currency);
}
