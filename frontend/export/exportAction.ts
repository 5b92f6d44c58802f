// Export of the visible players as a report: to the clipboard when the page may write there,
// otherwise as a downloaded file. The caller learns which way the text went, so the button can
// say "Copied" only when it was copied.
import { byteOrderMark } from "../data/csv.ts";
import type { ExportFormat } from "../state/report.ts";

export type { ExportFormat };
export type ExportOutcome = "copied" | "saved";

export interface ExportTarget {
  clipboard?: { writeText(text: string): Promise<void> } | null;
  download(text: string, fileName: string, type: string): void;
}

const files: Record<ExportFormat, { extension: string; type: string }> = {
  json: { extension: "json", type: "application/json" },
  markdown: { extension: "md", type: "text/markdown" },
  csv: { extension: "csv", type: "text/csv;charset=utf-8" },
};

export function downloadText(text: string, fileName: string, type: string): void {
  const url = URL.createObjectURL(new Blob([text], { type }));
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

export async function deliverText(
  text: string,
  format: ExportFormat,
  target: ExportTarget = pageTarget(),
): Promise<ExportOutcome> {
  if (target.clipboard) {
    try {
      await target.clipboard.writeText(text);
      return "copied";
    } catch {
      // Permission refused or no focus: the file below carries the text instead.
    }
  }
  const { extension, type } = files[format];
  // A saved CSV file starts with the byte-order mark so spreadsheets read its accents right;
  // pasted text needs none.
  const file = format === "csv" ? byteOrderMark + text : text;
  target.download(file, `quorvane-export.${extension}`, type);
  return "saved";
}

export const outcomeCaption: Record<ExportOutcome, string> = {
  copied: "Copied ✓",
  saved: "Saved ✓",
};

export const captionMs = 1500;
