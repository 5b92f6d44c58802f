// Export buttons sharing one export at a time, each showing its own progress and outcome.
// "CSV" saves the table's columns as quorvane-players.csv for spreadsheets; "Copy as TSV" puts
// the same lines, tab-separated, on the clipboard for pasting into a sheet.
import { useExport, type ExportFormat } from "./useExport.ts";

export interface ExportChoice {
  format: ExportFormat;
  name: string;
  title: string;
}

export function ExportButtons({
  choices,
  className,
}: {
  choices: readonly ExportChoice[];
  className?: string;
}) {
  const { caption, run } = useExport();
  return choices.map(({ format, name, title }) => (
    <button
      key={format}
      type="button"
      className={className}
      title={title}
      onClick={() => run(format)}
    >
      {caption(format, name)}
    </button>
  ));
}

const tableChoices: readonly ExportChoice[] = [
  { format: "csv", name: "CSV", title: "The table's columns as a file for spreadsheets" },
  {
    format: "tsv",
    name: "Copy as TSV",
    title: "The table's columns, tab-separated, for pasting into a sheet",
  },
];

export function CsvExportButton({ className }: { className?: string }) {
  return <ExportButtons choices={tableChoices} className={className} />;
}
