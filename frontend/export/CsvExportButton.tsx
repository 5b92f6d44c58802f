// "CSV": the table's columns for spreadsheets, through the same clipboard-then-file path as the
// reports, saying for a moment which way the text went.
import { useEffect, useRef, useState } from "react";
import { appStore } from "../state/store.ts";
import {
  captionMs,
  deliverText,
  outcomeCaption,
  reportText,
  type ExportOutcome,
} from "./exportAction.ts";

export function CsvExportButton({ className }: { className?: string }) {
  const [outcome, setOutcome] = useState<ExportOutcome | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);

  const run = async () => {
    const delivered = await deliverText(reportText(appStore.getState(), "csv"), "csv");
    setOutcome(delivered);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setOutcome(null), captionMs);
  };

  return (
    <button
      type="button"
      className={className}
      title="The table's columns, for spreadsheets"
      onClick={() => void run()}
    >
      {outcome === null ? "CSV" : outcomeCaption[outcome]}
    </button>
  );
}
