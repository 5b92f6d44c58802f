// "CSV": the table's columns for spreadsheets, through the same clipboard-then-file path as the
// reports, saying for a moment which way the text went.
import { outcomeCaption } from "./exportAction.ts";
import { useExport } from "./useExport.ts";

export function CsvExportButton({ className }: { className?: string }) {
  const { outcome, run } = useExport();
  return (
    <button
      type="button"
      className={className}
      title="The table's columns, for spreadsheets"
      onClick={() => void run("csv")}
    >
      {outcome === null ? "CSV" : outcomeCaption[outcome]}
    </button>
  );
}
