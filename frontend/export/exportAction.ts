// Delivery of an export. The reports (JSON, Markdown) and the tab-separated table go to the
// clipboard when the page may write there, otherwise into a downloaded file; a report too long
// to paste anywhere goes straight to the file. The CSV is always a file, quorvane-players.csv,
// that opens in a spreadsheet. The caller learns which way the text went, so the button can say
// "Copied" only when it was copied.
import { byteOrderMark } from "../data/csv.ts";
import type { ExportFormat } from "../state/report.ts";

export type { ExportFormat };
export type ExportOutcome = "copied" | "saved";

export interface ExportTarget {
  clipboard?: { writeText(text: string): Promise<void> } | null;
  download(parts: string | readonly BlobPart[], fileName: string, type: string): void;
}

const files: Record<ExportFormat, { name: string; type: string; clipboard: boolean }> = {
  json: { name: "quorvane-export.json", type: "application/json", clipboard: true },
  markdown: { name: "quorvane-export.md", type: "text/markdown", clipboard: true },
  csv: { name: "quorvane-players.csv", type: "text/csv;charset=utf-8", clipboard: false },
  tsv: {
    name: "quorvane-players.tsv",
    type: "text/tab-separated-values;charset=utf-8",
    clipboard: true,
  },
};

// Longer texts (in UTF-16 code units) are saved without trying the clipboard: nobody pastes
// them, and a page is slow to hand them over.
export const clipboardLimit = 16 * 1024 * 1024;

export function downloadText(parts: string | readonly BlobPart[], fileName: string, type: string) {
  const url = URL.createObjectURL(
    new Blob(typeof parts === "string" ? [parts] : [...parts], { type }),
  );
  const link = document.createElement("a");
  link.href = url;
  link.download = fileName;
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
  // The download has taken its copy once the click has been handled.
  setTimeout(() => URL.revokeObjectURL(url), 10_000);
}

function pageTarget(): ExportTarget {
  return { clipboard: globalThis.navigator?.clipboard ?? null, download: downloadText };
}

const sizeOf = (part: BlobPart) =>
  typeof part === "string" ? part.length : part instanceof Blob ? part.size : part.byteLength;
const lengthOf = (parts: string | readonly BlobPart[]) =>
  typeof parts === "string" ? parts.length : parts.reduce((n: number, part) => n + sizeOf(part), 0);

/** Whether the text goes to a file whatever the clipboard allows. */
export function goesToFile(format: ExportFormat, parts: readonly BlobPart[]): boolean {
  return !files[format].clipboard || lengthOf(parts) > clipboardLimit;
}

// Making a blob copies its text at once: a quarter of a megabyte is a few milliseconds of the
// page's time, and a few tens on a busy machine, so a click waits no longer than that.
const BLOB_BYTES = 256 * 1024;

/**
 * The parts of a text bound for a file gathered into blobs of a quarter of a megabyte, with a pause (see
 * steps.ts) after each: the file is then made of the blobs without copying the text at once. The
 * parts are taken over: each is let go once it is in a blob, so the text is not held twice.
 */
export function* blobParts(parts: BlobPart[]): Generator<void, Blob[]> {
  const blobs: Blob[] = [];
  let batch: BlobPart[] = [];
  let size = 0;
  for (let i = 0; i < parts.length; i++) {
    const part = parts[i]!;
    parts[i] = "";
    batch.push(part);
    size += sizeOf(part);
    if (size >= BLOB_BYTES) {
      blobs.push(new Blob(batch));
      [batch, size] = [[], 0];
      yield;
    }
  }
  blobs.push(new Blob(batch));
  return blobs;
}

/**
 * A report's text gathered into blobs while it is still being written, once it is sure to go to
 * a file (a format that is only saved, or longer than the clipboard takes): the page then never
 * holds the whole text, hundreds of megabytes at tens of thousands of players that the garbage
 * collector would otherwise keep moving about.
 */
export class FileText {
  readonly blobs: Blob[] = [];
  #length = 0;
  #counted = 0;

  constructor(
    readonly format: ExportFormat,
    readonly parts: BlobPart[],
  ) {}

  get started(): boolean {
    return this.blobs.length > 0;
  }

  /** Moves the parts written so far into blobs of a quarter of a megabyte, one blob per step. */
  *gather(): Generator<void, void> {
    for (; this.#counted < this.parts.length; this.#counted++) {
      this.#length += sizeOf(this.parts[this.#counted]!);
    }
    if (files[this.format].clipboard && this.#length <= clipboardLimit) return;
    for (;;) {
      let [size, count] = [0, 0];
      while (count < this.parts.length && size < BLOB_BYTES) size += sizeOf(this.parts[count++]!);
      if (size < BLOB_BYTES) return;
      this.blobs.push(new Blob(this.parts.splice(0, count)));
      this.#counted -= count;
      yield;
    }
  }

  /** The whole text once the report is written: the blobs and the rest, or the parts themselves. */
  *finish(): Generator<void, readonly BlobPart[]> {
    if (!this.started && !goesToFile(this.format, this.parts)) return this.parts;
    return [...this.blobs, ...(yield* blobParts(this.parts))];
  }
}

export async function deliverText(
  parts: string | readonly BlobPart[],
  format: ExportFormat,
  target: ExportTarget = pageTarget(),
): Promise<ExportOutcome> {
  const { name, type, clipboard } = files[format];
  const texts = typeof parts === "string" ? [parts] : parts;
  const allText = texts.every((part): part is string => typeof part === "string");
  if (clipboard && target.clipboard && allText && lengthOf(texts) <= clipboardLimit) {
    try {
      await target.clipboard.writeText(texts.join(""));
      return "copied";
    } catch {
      // Permission refused or no focus: the file below carries the text instead.
    }
  }
  // A saved CSV file starts with the byte-order mark so spreadsheets read its accents right;
  // pasted text needs none.
  const file =
    format === "csv" ? [byteOrderMark, ...(typeof parts === "string" ? [parts] : parts)] : parts;
  target.download(file, name, type);
  return "saved";
}

export const outcomeCaption: Record<ExportOutcome, string> = {
  copied: "Copied ✓",
  saved: "Saved ✓",
};

/** The caption of a button whose report is being built, `share` done (0 to 1). */
export const buildingCaption = (share: number) => `Building ${Math.floor(share * 100)} %`;

export const captionMs = 1500;
